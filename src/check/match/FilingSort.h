#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kontrola::check::match {

// Sorts `count` filings (a 32-bit hash in the upper half, a key's number in
// the lower) by their hash, in place: by the top byte moving each filing
// straight to its part (no second copy of them all), then each part by the
// other three bytes through `spare`, which need hold one part only. Equal
// hashes end up side by side, their numbers in no set order.
void sortByHashInPlace(std::uint64_t* filings, std::size_t count, std::vector<std::uint64_t>& spare);

} // namespace kontrola::check::match
