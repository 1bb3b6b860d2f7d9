#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kontrola::engine {

// Turns text of one Firebird character set into UTF-8. UTF-8 passes as is;
// a single-byte character set is decoded through a table made once with ICU,
// so decoding a name costs a lookup per byte.
class FirebirdTextDecoder {
public:
    // `charsetId` is Firebird's number of the character set (RDB$CHARACTER_SETS);
    // bytes of NONE, OCTETS and ASCII are taken as Windows code page `legacyCodePage`.
    // `utf8WhenValid`: for names (Firebird keeps them in UTF-8), bytes that
    // are valid UTF-8 pass as they are whatever the character set.
    FirebirdTextDecoder(unsigned charsetId, int legacyCodePage, bool utf8WhenValid = false);

    // Firebird's number of a character set named as in RDB$CHARACTER_SETS
    // (ignoring case); nothing for a name this table does not know.
    static std::optional<unsigned> charsetId(std::string_view name);

    // The bytes per character of the set, for the characters a column holds.
    unsigned bytesPerCharacter() const { return bytesPerCharacter_; }
    bool passesThrough() const { return passThrough_; }

    // `bytes` as UTF-8 in `out` (replaced).
    void decode(std::string_view bytes, std::string& out) const;

private:
    void buildTable();

    bool passThrough_ = true;
    bool utf8WhenValid_ = false;
    bool singleByte_ = true;
    std::string icuName_;
    unsigned bytesPerCharacter_ = 1;
    std::array<std::string, 256> table_;
};

} // namespace kontrola::engine
