#pragma once
#include <string_view>

namespace kontrola::check::match {

// The Levenshtein distance of two texts (insertions, deletions and
// substitutions of one character each), or `limit` + 1 when it is larger
// than `limit`: only the band of width 2 * limit + 1 is computed.
int boundedEditDistance(std::u32string_view a, std::u32string_view b, int limit);

} // namespace kontrola::check::match
