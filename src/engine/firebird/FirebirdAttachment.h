#pragma once
#include <firebird/Interface.h>

#include <string>

namespace kontrola::engine {

// One attached database, shared by its connection and the cursors opened on
// it, so that a cursor left open never outlives the attachment it reads.
class FirebirdAttachment {
public:
    struct Settings {
        std::string database;     // connection string or local file (embedded)
        std::string userName;     // empty: none sent
        std::string password;
        std::string characterSet; // connection character set
    };

    explicit FirebirdAttachment(const Settings& settings);
    ~FirebirdAttachment();
    FirebirdAttachment(const FirebirdAttachment&) = delete;
    FirebirdAttachment& operator=(const FirebirdAttachment&) = delete;

    Firebird::IAttachment* get() const { return attachment_; }
    // The database's SQL dialect: 1 for old InterBase databases (no quoted names), else 3.
    unsigned dialect() const { return dialect_; }

private:
    Firebird::IProvider* provider_ = nullptr;
    Firebird::IAttachment* attachment_ = nullptr;
    unsigned dialect_ = 3;
};

} // namespace kontrola::engine
