// Pairs judged different keep their records apart in the groups of the
// fingerprint and similar modes: the finders with real reviewed pairs.
#include "check/Finders.h"
#include "check/exact/KeyCollator.h"
#include "check/review/ReviewedPairs.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kontrola::check::review {
namespace {

using Lines = std::vector<std::string>;
// Two records judged different, by their positions (1-based) in `names`.
using Pair = std::pair<std::uint64_t, std::uint64_t>;

// Each repeat as its report line, the group and the two positions.
class LineReport : public Report {
public:
    void clear() override {}
    void add(const Repeat& repeat) override
    {
        lines.push_back(reportLine(repeat) + " | " + std::string(repeat.group) + " | "
            + std::to_string(repeat.firstRecord->position) + "-" + std::to_string(repeat.record->position));
    }
    Lines lines;
};

// The names as a keyless table of company "Alfa" (odd positions keyed when
// `keyed`), the pairs listed as lines of that company.
Lines check(MatchMode mode, const std::vector<std::string>& names, const std::vector<Pair>& pairs,
    std::size_t* keptOut = nullptr, const char* company = "Alfa")
{
    const auto recordOf = [&](std::uint64_t position) {
        return ReviewedRecord{names[position - 1], position, {}};
    };
    ReviewedPairs apart(Sameness::RecordsAndNames);
    for (const auto& [a, b] : pairs)
        apart.add("Alfa", recordOf(a), recordOf(b));
    KeyCollator collator("sl_SI");
    CheckOptions options;
    options.match = mode;
    options.recordIdentity = true;
    options.keptApart = &apart;
    const auto finder = makeRepeatFinder(options, &collator, company);
    LineReport report;
    RecordIdentity record;
    for (const auto& name : names) {
        ++record.position;
        finder->add(name, record, report);
    }
    finder->finish(report);
    if (keptOut)
        *keptOut = apart.keptOutCount();
    return report.lines;
}

struct ApartCase {
    const char* what;
    std::vector<std::string> names;
    std::vector<Pair> apart;
    Lines lines;
    std::size_t keptOut;
};

const std::vector<std::string> kovac = {"Kovač Janez s.p.", "Janez Kovač s.p.", "KOVAČ JANEZ S.P."};

TEST(KeptApart, FingerprintGroups)
{
    const std::string pod = "Pod: Alfa <---> ";
    const ApartCase cases[] = {
        {"nothing listed", kovac, {},
            {pod + "Kovač Janez s.p. <---> Janez Kovač s.p. | janez kovac s.p. | 1-2",
                pod + "Kovač Janez s.p. <---> KOVAČ JANEZ S.P. | janez kovac s.p. | 1-3"},
            0},
        {"one pair listed: the other line stays as it was", kovac, {{1, 2}},
            {pod + "Kovač Janez s.p. <---> KOVAČ JANEZ S.P. | janez kovac s.p. | 1-3"}, 1},
        {"the first judged different from both: the two others are compared", kovac, {{1, 2}, {3, 1}},
            {pod + "Janez Kovač s.p. <---> KOVAČ JANEZ S.P. | janez kovac s.p. | 2-3"}, 2},
        {"all three judged different", kovac, {{1, 2}, {1, 3}, {2, 3}}, {}, 2},
        {"two later records judged different: the later starts a part of its own", kovac, {{2, 3}},
            {pod + "Kovač Janez s.p. <---> Janez Kovač s.p. | janez kovac s.p. | 1-2"}, 1},
        {"records no pair names stay with the group's first",
            {"Mlin d.o.o.", "MLIN d. o. o.", "Mlin doo", "mlin DOO", "Pekarna Kruh"}, {{1, 2}, {1, 4}},
            {"Pod: Alfa <---> Mlin d.o.o. <---> Mlin doo | mlin d.o.o. | 1-3",
                "Pod: Alfa <---> MLIN d. o. o. <---> mlin DOO | mlin d.o.o. | 2-4"},
            2},
        {"a pair of records not in one group changes nothing",
            {"Mlin d.o.o.", "Pekarna Kruh", "MLIN d. o. o."}, {{1, 2}},
            {"Pod: Alfa <---> Mlin d.o.o. <---> MLIN d. o. o. | mlin d.o.o. | 1-3"}, 0},
    };
    for (const ApartCase& c : cases) {
        std::size_t keptOut = 0;
        EXPECT_EQ(check(MatchMode::Fingerprint, c.names, c.apart, &keptOut), c.lines) << c.what;
        EXPECT_EQ(keptOut, c.keptOut) << c.what;
    }
}

TEST(KeptApart, SimilarGroups)
{
    // 2 and 4 each lie an edit from 1 (and from each other), 3 alone.
    const std::vector<std::string> chain = {"Gradbeništvo Kralj", "Gradbenišvo Kralj", "Pekarna Kruh",
        "Gradbeništo Kralj"};
    const std::string pod = "Pod: Alfa <---> ";
    const ApartCase cases[] = {
        {"nothing listed", chain, {},
            {pod + "Gradbeništvo Kralj <---> Gradbenišvo Kralj | gradbenistvo kralj | 1-2",
                pod + "Gradbeništvo Kralj <---> Gradbeništo Kralj | gradbenistvo kralj | 1-4"},
            0},
        {"the second judged different from the first", chain, {{1, 2}},
            {pod + "Gradbeništvo Kralj <---> Gradbeništo Kralj | gradbenistvo kralj | 1-4"}, 1},
        {"the first judged different from both: the others are compared, under the group of their part",
            chain, {{1, 2}, {1, 4}},
            {pod + "Gradbenišvo Kralj <---> Gradbeništo Kralj | gradbenisvo kralj | 2-4"}, 2},
        {"the same fingerprint twice, judged different",
            {"Kovač Janez s.p.", "Pekarna Kruh", "Janez Kovač s.p."}, {{1, 3}}, {}, 1},
    };
    for (const ApartCase& c : cases) {
        std::size_t keptOut = 0;
        EXPECT_EQ(check(MatchMode::Similar, c.names, c.apart, &keptOut), c.lines) << c.what;
        EXPECT_EQ(keptOut, c.keptOut) << c.what;
    }
}

// Exact mode splits the records of one name as the match modes split a
// group: with the first judged different from both others, those two are
// compared with each other. Leaving out only the listed lines hid that pair,
// which nobody had judged.
TEST(KeptApart, ExactModeSplitsTheRecordsOfOneName)
{
    std::size_t keptOut = 0;
    EXPECT_EQ(check(MatchMode::Exact, {"Mlin", "MLIN", "mlin"}, {{1, 2}, {1, 3}}, &keptOut),
        (Lines{"Pod: Alfa <---> MLIN <---> mlin |  | 2-3"}));
    EXPECT_EQ(keptOut, 2u);
    // A record no pair names stays with the first; without pairs nothing moves.
    EXPECT_EQ(check(MatchMode::Exact, {"Mlin", "MLIN", "mlin"}, {{1, 2}}),
        (Lines{"Pod: Alfa <---> Mlin <---> mlin |  | 1-3"}));
    EXPECT_EQ(check(MatchMode::Exact, {"Mlin", "MLIN", "mlin"}, {}),
        (Lines{"Pod: Alfa <---> Mlin <---> MLIN |  | 1-2", "Pod: Alfa <---> Mlin <---> mlin |  | 1-3"}));
}

// The pairs belong to their company: the same records elsewhere are grouped as ever.
TEST(KeptApart, OnlyInTheirCompany)
{
    EXPECT_EQ(check(MatchMode::Fingerprint, kovac, {{1, 2}, {1, 3}}, nullptr, "Beta"),
        (Lines{"Pod: Beta <---> Kovač Janez s.p. <---> Janez Kovač s.p. | janez kovac s.p. | 1-2",
            "Pod: Beta <---> Kovač Janez s.p. <---> KOVAČ JANEZ S.P. | janez kovac s.p. | 1-3"}));
}

} // namespace
} // namespace kontrola::check::review
