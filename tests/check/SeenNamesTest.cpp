#include "check/SeenNameMap.h"
#include "check/SeenNameWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kontrola::check {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Feeds names through a list as the check does; the (first, name) pairs it reports.
Pairs repeats(SeenNames& seen, const std::vector<std::string>& names)
{
    Pairs found;
    for (const auto& name : names) {
        const std::string_view first = seen.firstNameFor(name);
        if (!first.empty())
            found.emplace_back(std::string(first), name);
    }
    return found;
}

struct SequenceCase {
    std::string what;
    std::vector<std::string> names;
    Pairs expected;
};

const std::vector<SequenceCase> sequenceCases = {
    {"later records against the first", {"Mlin", "MLIN", "mlin"}, {{"Mlin", "MLIN"}, {"Mlin", "mlin"}}},
    {"A, B, C of one key", {"Žaga", "žaga", "ŽAGA"}, {{"Žaga", "žaga"}, {"Žaga", "ŽAGA"}}},
    {"near misses", {"Cena", "Čena", "Mlin", "Mlin ", "A-B", "AB"}, {}},
    {"empty names never report", {"", "", "Mlin", "", "MLIN"}, {{"Mlin", "MLIN"}}},
    // U+0001 weighs nothing, so its key equals the empty one: whichever comes
    // first decides.
    {"ignorable after empty", {"", "\x01", "\x01"}, {}},
    {"empty after ignorable", {"\x01", "", "\x01"}, {{"\x01", ""}, {"\x01", "\x01"}}},
    {"soft hyphen weighs nothing", {"Mlin", "Ml\u00ADin"}, {{"Mlin", "Ml\u00ADin"}}},
    {"decomposed letter", {"Čevljar", "C\u030Cevljar", "ČEVLJAR"},
        {{"Čevljar", "C\u030Cevljar"}, {"Čevljar", "ČEVLJAR"}}},
    {"ill-formed bytes", {"Mlin\xff", "MLIN\xff", "Mlin\xfe"}, {{"Mlin\xff", "MLIN\xff"}, {"Mlin\xff", "Mlin\xfe"}}},
};

TEST(SeenNamesTest, MapAndWalkReportTheSame)
{
    KeyCollator collator("sl_SI.UTF-8");
    for (const auto& c : sequenceCases) {
        SeenNameMap map(collator);
        SeenNameWalk walk(collator);
        EXPECT_EQ(repeats(map, c.names), c.expected) << c.what;
        EXPECT_EQ(repeats(walk, c.names), c.expected) << c.what;
    }
}

// Enough names to make the table grow several times, with repeats in other
// case scattered among them.
TEST(SeenNamesTest, MapAgreesWithWalkAcrossGrowth)
{
    KeyCollator collator("sl_SI.UTF-8");
    const std::vector<std::string> stems = {"Mlin", "Žaga Kovač", "Cena", "Čena", "Avtoprevozništvo Šuštar", ""};
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        const std::string stem = stems[static_cast<std::size_t>(i) % stems.size()];
        names.push_back(stem + " " + std::to_string(i % 1200));
        if (i % 7 == 0)
            names.push_back(KeyCollator::key(names.back()));
        if (i % 11 == 0)
            names.push_back(names.back() + " ");
    }
    SeenNameMap map(collator);
    SeenNameWalk walk(collator);
    const Pairs fromMap = repeats(map, names);
    const Pairs fromWalk = repeats(walk, names);
    EXPECT_GT(fromWalk.size(), 1000u);
    EXPECT_EQ(fromMap, fromWalk);
    EXPECT_EQ(map.size(), walk.size());
}

} // namespace
} // namespace kontrola::check
