#include "check/match/FilingSort.h"

#include <algorithm>
#include <utility>

namespace kontrola::check::match {

void sortByHashInPlace(std::uint64_t* filings, std::size_t count, std::vector<std::uint64_t>& spare)
{
    std::size_t starts[257] = {};
    for (std::size_t i = 0; i < count; ++i)
        ++starts[(filings[i] >> 56) + 1];
    for (int b = 0; b < 256; ++b)
        starts[b + 1] += starts[b];
    std::size_t next[256];
    std::copy(starts, starts + 256, next);
    for (unsigned b = 0; b < 256; ++b) {
        while (next[b] < starts[b + 1]) {
            std::uint64_t value = filings[next[b]];
            unsigned digit = static_cast<unsigned>(value >> 56);
            // Each filing moved goes where it belongs; the one it displaces
            // moves on, until one for this part comes back.
            while (digit != b) {
                std::swap(value, filings[next[digit]++]);
                digit = static_cast<unsigned>(value >> 56);
            }
            filings[next[b]++] = value;
        }
    }
    for (unsigned b = 0; b < 256; ++b) {
        std::uint64_t* part = filings + starts[b];
        const std::size_t size = starts[b + 1] - starts[b];
        if (size < 2)
            continue;
        if (spare.size() < size)
            spare.resize(size);
        std::uint64_t* from = part;
        std::uint64_t* to = spare.data();
        for (int shift = 32; shift < 56; shift += 8) {
            std::size_t counts[257] = {};
            for (std::size_t i = 0; i < size; ++i)
                ++counts[((from[i] >> shift) & 0xFF) + 1];
            if (counts[((from[0] >> shift) & 0xFF) + 1] == size)
                continue; // every filing has this byte alike
            for (int d = 0; d < 256; ++d)
                counts[d + 1] += counts[d];
            for (std::size_t i = 0; i < size; ++i)
                to[counts[(from[i] >> shift) & 0xFF]++] = from[i];
            std::swap(from, to);
        }
        if (from != part)
            std::copy(from, from + size, part);
    }
}

} // namespace kontrola::check::match
