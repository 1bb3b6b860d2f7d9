#pragma once
#include <firebird/Interface.h>

#include <optional>
#include <string>
#include <vector>

namespace kontrola::engine {

// Text columns that the connection character set would cut short.
//
// The server sends text in the connection character set, at most 32,765
// bytes a value: a VARCHAR(32000) of a WIN1250 database, read over a UTF8
// connection, is limited to 8,191 characters and every longer value fails
// with "string right truncation". Such a column is selected as its stored
// bytes instead (CAST ... CHARACTER SET OCTETS: a table column never exceeds
// the limit as stored) and decoded on our side from its own character set,
// so its text comes whole and exactly as stored.

// How a table column's text is stored.
struct StoredText {
    unsigned charset; // Firebird's number of its character set
    unsigned bytes;   // its declared length in bytes
    bool fixed;       // CHAR rather than VARCHAR
};

// For each output column of the prepared `statement`: how it is stored, when
// the connection character set would cut it short; nothing for the others.
std::vector<std::optional<StoredText>> textCutShort(Firebird::IAttachment* attachment,
                                                     Firebird::ITransaction* transaction,
                                                     Firebird::IStatement* statement, unsigned dialect);

// The select item that reads such a column whole, under its own name.
std::string wholeTextItem(const std::string& quotedName, const StoredText& stored);

} // namespace kontrola::engine
