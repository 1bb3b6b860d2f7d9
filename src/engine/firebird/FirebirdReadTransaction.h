#pragma once
#include <firebird/Interface.h>

namespace kontrola::engine {

// The transaction every read runs in: read-only, so the server refuses any
// write even by mistake, and read committed with record versions, so it sees
// committed rows without waiting for writers (Firebird's nearest to a dirty read).
class FirebirdReadTransaction {
public:
    explicit FirebirdReadTransaction(Firebird::IAttachment* attachment);
    ~FirebirdReadTransaction(); // commits; a read-only transaction has nothing to keep
    FirebirdReadTransaction(const FirebirdReadTransaction&) = delete;
    FirebirdReadTransaction& operator=(const FirebirdReadTransaction&) = delete;

    Firebird::ITransaction* get() const { return transaction_; }

private:
    Firebird::ITransaction* transaction_ = nullptr;
};

} // namespace kontrola::engine
