#pragma once
// Characters of the UTF-8 texts the match modes compare: counted, and
// decoded to code points for edit distances (a bad byte reads as U+FFFD).
#include <cstddef>
#include <string>
#include <string_view>

namespace kontrola::check::match {

inline std::size_t characterCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

void decodeUtf8(std::string_view text, std::u32string& out);

} // namespace kontrola::check::match
