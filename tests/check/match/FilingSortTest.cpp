// Filings sorted in place by their hash: every filing kept, the hashes in
// order, whatever their spread.
#include "check/match/FilingSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace kontrola::check::match {
namespace {

struct SortCase {
    std::string what;
    std::size_t count;
    std::uint64_t hashMask; // which hash bits vary
};

TEST(FilingSortTest, SortsByHashKeepingEveryFiling)
{
    const std::vector<SortCase> cases = {
        {"none", 0, ~0ull},
        {"one", 1, ~0ull},
        {"random hashes", 200000, ~0ull},
        {"few distinct hashes", 50000, 0x0000000Full},
        {"all in one top byte", 100000, 0x00FFFFFFull},
        {"hashes differing in the low byte only", 100000, 0x000000FFull},
        {"hashes differing in the top byte only", 100000, 0xFF000000ull},
    };
    std::mt19937_64 random(11);
    for (const auto& c : cases) {
        std::vector<std::uint64_t> filings(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            filings[i] = ((random() & c.hashMask & 0xFFFFFFFFull) | 0x12000000ull * (c.hashMask == 0x00FFFFFFull)) << 32
                | (i % 1000);
        std::vector<std::uint64_t> expected = filings;
        std::sort(expected.begin(), expected.end());
        std::vector<std::uint64_t> spare;
        sortByHashInPlace(filings.data(), filings.size(), spare);
        for (std::size_t i = 1; i < filings.size(); ++i)
            ASSERT_LE(filings[i - 1] >> 32, filings[i] >> 32) << c.what << " at " << i;
        std::sort(filings.begin(), filings.end());
        EXPECT_EQ(filings, expected) << c.what;
    }
}

} // namespace
} // namespace kontrola::check::match
