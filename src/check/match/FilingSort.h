#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kontrola::check::match {

// Sorts `count` filings (a 32-bit hash in the upper half, a key's number in
// the lower) whose hashes share their top byte, by their hash: three passes
// of a byte each through `spare`. Equal hashes end up side by side, in the
// order they came.
void sortBucketByHash(std::uint64_t* filings, std::size_t count, std::vector<std::uint64_t>& spare);

// The same for filings of any hashes: four passes.
void sortByHash(std::uint64_t* filings, std::size_t count, std::vector<std::uint64_t>& spare);

} // namespace kontrola::check::match
