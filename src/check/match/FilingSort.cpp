#include "check/match/FilingSort.h"

#include <algorithm>
#include <utility>

namespace kontrola::check::match {

void sortBucketByHash(std::uint64_t* filings, std::size_t count, std::vector<std::uint64_t>& spare)
{
    if (count < 2)
        return;
    if (spare.size() < count)
        spare.resize(count);
    std::uint64_t* from = filings;
    std::uint64_t* to = spare.data();
    for (int shift = 32; shift < 56; shift += 8) {
        std::size_t counts[257] = {};
        for (std::size_t i = 0; i < count; ++i)
            ++counts[((from[i] >> shift) & 0xFF) + 1];
        if (counts[((from[0] >> shift) & 0xFF) + 1] == count)
            continue; // every filing has this byte alike
        for (int d = 0; d < 256; ++d)
            counts[d + 1] += counts[d];
        for (std::size_t i = 0; i < count; ++i)
            to[counts[(from[i] >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != filings)
        std::copy(from, from + count, filings);
}

} // namespace kontrola::check::match
