#pragma once
#include <firebird/Interface.h>

#include <string>

namespace kontrola::engine {

// The object interface's entry point, shared by every part of the driver.
Firebird::IMaster* firebirdMaster();

// Firebird's own text for a failure, as IUtil::formatStatus gives it (the
// lines of a status vector joined by "\n-"), without a trailing newline.
std::string firebirdStatusText(const Firebird::IStatus* status);

// Rethrows a Firebird failure as an engine Error carrying Firebird's text.
[[noreturn]] void throwFirebirdError(const Firebird::FbException& failure);

// A status object that throws FbException on failure and is disposed with its owner.
class FirebirdStatus {
public:
    FirebirdStatus();
    ~FirebirdStatus();
    FirebirdStatus(const FirebirdStatus&) = delete;
    FirebirdStatus& operator=(const FirebirdStatus&) = delete;

    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }

private:
    Firebird::ThrowStatusWrapper wrapper_;
};

} // namespace kontrola::engine
