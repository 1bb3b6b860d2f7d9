/*
 * Turns UTF-8 bytes into code points one at a time, replacing what a caller's buffer held before.
 */
#include "check/match/Utf8Text.h"

#include <unicode/utf8.h>

#include <cstdint>

namespace kontrola::check::match {

void decodeUtf8(std::string_view text, std::u32string& out)
{
    out.clear();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        // Moves `i` past the bytes it read and leaves `c` negative where they are ill-formed.
        U8_NEXT(bytes, i, length, c);
        out += static_cast<char32_t>(c < 0 ? 0xFFFD : c);
    }
}

} // namespace kontrola::check::match
