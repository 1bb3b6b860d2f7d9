// A bucket of filings (hashes of one top byte) sorted by hash: every filing
// kept, the hashes in order and equal ones in the order they came, however
// the hashes spread.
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

TEST(FilingSortTest, SortsABucketByHashKeepingEveryFiling)
{
    const std::vector<SortCase> cases = {
        {"none", 0, 0x00FFFFFFull},
        {"one", 1, 0x00FFFFFFull},
        {"random hashes", 200000, 0x00FFFFFFull},
        {"few distinct hashes", 50000, 0x0000000Full},
        {"hashes differing in the low byte only", 100000, 0x000000FFull},
        {"hashes differing in the middle byte only", 100000, 0x0000FF00ull},
        {"one hash", 1000, 0},
    };
    std::mt19937_64 random(11);
    for (const auto& c : cases) {
        std::vector<std::uint64_t> filings(c.count);
        for (std::size_t i = 0; i < c.count; ++i)
            filings[i] = (0x5A000000ull | (random() & c.hashMask)) << 32 | i;
        // By hash, and in the order they came (their numbers) within one.
        std::vector<std::uint64_t> expected = filings;
        std::sort(expected.begin(), expected.end());
        std::vector<std::uint64_t> spare;
        sortBucketByHash(filings.data(), filings.size(), spare);
        EXPECT_EQ(filings, expected) << c.what;
    }
}

} // namespace
} // namespace kontrola::check::match
