#include "check/exact/KeyCollator.h"
#include "check/Finders.h"
#include "check/match/NearKeys.h"
#include "check/match/SimilarFinder.h"
#include "check/match/SimilarGroups.h"
#include "engine/Error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kontrola::check {
namespace {

// Each repeat as one line: the report line, then the mode, the group and
// the two positions.
class LineReport : public Report {
public:
    void clear() override { lines.clear(); }
    void add(const Repeat& repeat) override
    {
        std::string line = reportLine(repeat) + " | " + std::string(repeat.match) + " | " + std::string(repeat.group);
        if (repeat.firstRecord && repeat.record)
            line += " | " + std::to_string(repeat.firstRecord->position) + "-" + std::to_string(repeat.record->position);
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

using Lines = std::vector<std::string>;

Lines check(MatchMode mode, const std::vector<std::string>& names, int distance = 1, bool identity = false,
    std::size_t* linesBeforeFinish = nullptr)
{
    KeyCollator collator("sl_SI");
    CheckOptions options;
    options.match = mode;
    options.distance = distance;
    options.recordIdentity = identity;
    const auto finder = makeRepeatFinder(options, &collator, "");
    LineReport report;
    RecordIdentity record;
    for (const auto& name : names) {
        ++record.position;
        finder->add(name, record, report);
    }
    if (linesBeforeFinish)
        *linesBeforeFinish = report.lines.size();
    finder->finish(report);
    return report.lines;
}

static_assert(match::similarMinimumWordLength <= 8, "a word of 8 letters may always be misspelt");

struct SimilarCase {
    const char* what;
    std::vector<std::string> names;
    Lines lines;
};

TEST(SimilarFinderTest, Cases)
{
    const SimilarCase cases[] = {
        {"a typo in a long name",
            {"Mlinarstvo Kos d.o.o.", "Pekarna Kruh", "Mlinartvo Kos d.o.o."},
            {"Mlinarstvo Kos d.o.o. <---> Mlinartvo Kos d.o.o. | similar | kos mlinarstvo d.o.o."}},
        {"a chain a~b~c: c is two edits from a, the group's first name, and heads a group of its own",
            {"Gradbeništvo Kraljević", "Gradbenišvo Kraljević", "Pekarna Kruh", "Gradbenišvo Krajević"},
            {"Gradbeništvo Kraljević <---> Gradbenišvo Kraljević | similar | gradbenistvo kraljevic"}},
        {"a chain whose middle comes last joins the group of the first",
            {"Gradbeništvo Kraljević", "Gradbenišvo Krajević", "Gradbenišvo Kraljević"},
            {"Gradbeništvo Kraljević <---> Gradbenišvo Kraljević | similar | gradbenistvo kraljevic"}},
        {"fingerprint groups are part of similar groups",
            {"Mlin d.o.o.", "MLIN, d. o. o.", "Mlin doo", "Kovač Janez s.p.", "Janez Kovač s.p."},
            {"Mlin d.o.o. <---> MLIN, d. o. o. | similar | mlin d.o.o.",
                "Mlin d.o.o. <---> Mlin doo | similar | mlin d.o.o.",
                "Kovač Janez s.p. <---> Janez Kovač s.p. | similar | janez kovac s.p."}},
        {"short names match only exactly",
            {"AB d.o.o.", "AC d.o.o.", "Agro Kos", "Agro Kis", "Agra Elko", "Agro Elko", "Mlin", "Mlinn",
                "agro  KOS"},
            {"Agro Kos <---> agro  KOS | similar | agro kos"}},
        {"one edit needs a word of seven letters in its longer spelling",
            {"Tapetnik d.o.o.", "Tapetnk d.o.o.", "Steklar d.o.o.", "Steklr d.o.o.", "Pekarn d.o.o.", "Pekarm d.o.o."},
            {"Tapetnik d.o.o. <---> Tapetnk d.o.o. | similar | tapetnik d.o.o.",
                "Steklar d.o.o. <---> Steklr d.o.o. | similar | steklar d.o.o."}},
        {"different legal forms stay apart, typo or not",
            {"Gradnje Horvat d.d.", "Gradnje Horvat d.o.o.", "Gradnje Horvatt d.o.o.", "Gradnje Horvat",
                "Mlinarstvo Kos s.p."},
            {"Gradnje Horvat d.o.o. <---> Gradnje Horvatt d.o.o. | similar | gradnje horvat d.o.o."}},
        {"really different names stay apart",
            {"Kovinarstvo Zupan", "Kamnoseštvo Zupan", "Mizarstvo Novak", "Zidarstvo Novak"},
            {}},
        {"empty names and names of no letter give no line",
            {"", "", " . ", "-", "Pekarna Kruh"},
            {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check(MatchMode::Similar, c.names), c.lines) << c.what;
}

TEST(SimilarFinderTest, TheDistanceIsTheOptions)
{
    const std::vector<std::string> names = {"Mlinarstvo Kosovel d.o.o.", "Mlinartvo Kosovell d.o.o."};
    EXPECT_EQ(check(MatchMode::Similar, names, 1), Lines{});
    EXPECT_EQ(check(MatchMode::Similar, names, 2),
        Lines{"Mlinarstvo Kosovel d.o.o. <---> Mlinartvo Kosovell d.o.o. | similar | kosovel mlinarstvo d.o.o."});
    EXPECT_EQ(check(MatchMode::Similar, {"Mlin d.o.o.", "Mlin doo", "Mlinarstvo Kos", "Mlinartvo Kos"}, 0),
        Lines{"Mlin d.o.o. <---> Mlin doo | similar | mlin d.o.o."});
    EXPECT_THROW(check(MatchMode::Similar, names, -1), engine::Error);
}

struct RuleCase {
    const char* what;
    MatchMode mode;
    int distance;
    std::vector<std::string> names;
    Lines lines;
};

// What makes two names one subject in each near-duplicate mode: edits on
// the words that tell subjects apart, numbers, groups without chains,
// legal forms, words split or joined.
TEST(SimilarFinderTest, Rules)
{
    const MatchMode fingerprint = MatchMode::Fingerprint, similar = MatchMode::Similar;
    const RuleCase cases[] = {
        // The edit falls on a word, judged by the word: generic words make
        // a long name, the word that differs is short.
        {"a short word that differs keeps bodies apart", similar, 2,
            {"Občina Radeče", "Občina Radeči", "Osnovna šola Kanal", "Osnovna šola Kanol", "Marko Brežan",
                "Marko Brečan"},
            {}},
        {"two words both found in other names of the table are two names", similar, 1,
            {"Dragan Kolarić", "Dragana Kolarić", "Dragan Perković", "Dragana Šimić"}, {}},
        {"a word found in no other name may be a misspelling of one that is", similar, 1,
            {"Dragan Kolarić", "Dragana Kolarić"},
            {"Dragan Kolarić <---> Dragana Kolarić | similar | dragan kolaric"}},
        {"a misspelling that moves its word among the others of the name", similar, 2,
            {"Mirela Lišinović", "Vrtec Mlinček", "MIRELA TIČINOVIĆ", "Mirela Tisinovic", "Kamnoseštvo Mlinček",
                "Kamnoseštvo Alinček", "Vrtec Žlinček"},
            {"Mirela Lišinović <---> MIRELA TIČINOVIĆ | similar | lisinovic mirela",
                "Mirela Lišinović <---> Mirela Tisinovic | similar | lisinovic mirela",
                "Kamnoseštvo Mlinček <---> Kamnoseštvo Alinček | similar | kamnosestvo mlincek",
                "Vrtec Mlinček <---> Vrtec Žlinček | similar | mlincek vrtec"}},
        {"a short typo in a short name stays out; in a word of seven letters it is in", similar, 1,
            {"Občina Rakek", "Občina Raček", "PALOMAR d.o.o.", "PALMAR d.o.o."},
            {"PALOMAR d.o.o. <---> PALMAR d.o.o. | similar | palomar d.o.o."}},
        {"two edits in one word need a word of nine letters", similar, 2,
            {"Kamnoseštvo Perko", "Kamnostvo Perko", "Steklarna Perko", "Steklana Perko", "Kleparna Bizjak",
                "Klepna Bizjak"},
            {"Kamnoseštvo Perko <---> Kamnostvo Perko | similar | kamnosestvo perko",
                "Steklarna Perko <---> Steklana Perko | similar | perko steklarna"}},
        {"a word missing or added is no misspelling", similar, 2,
            {"Gostilna Pri Lipi", "Gostilna Lipi", "Avtoprevozništvo Zupančič", "Avtoprevozništvo Zupančič Marko"},
            {}},
        // Numbers: digits and Roman numerals are the subject's identity.
        {"Roman ordinals", similar, 2,
            {"I. gimnazija Celje", "II. gimnazija Celje", "III. gimnazija Celje", "XIII. gimnazija Celje",
                "XVIII. gimnazija Celje"},
            {}},
        {"numbers", similar, 2,
            {"Tiskarna Dolenjska 1100", "Tiskarna Dolenjska 1150", "Stranka 17 d.o.o.", "Stranka 18 d.o.o.",
                "Avtoservis 2000 d.o.o.", "Avtosevis 2001 d.o.o."},
            {}},
        {"a typo beside an equal number", similar, 1, {"Avtoservis 2000 d.o.o.", "Avtosevis 2000 d.o.o."},
            {"Avtoservis 2000 d.o.o. <---> Avtosevis 2000 d.o.o. | similar | 2000 avtoservis d.o.o."}},
        // Groups: a name joins the nearest group whose first name is within
        // the distance, never through another member.
        {"kindergartens a letter or two apart in turn are not one group", similar, 2,
            {"Vrtec Sončnica", "Vrtec Sončnice", "Vrtec Sončnic", "Vrtec Mončnic", "Vrtec Mončnic"},
            {"Vrtec Sončnica <---> Vrtec Sončnice | similar | soncnica vrtec",
                "Vrtec Sončnica <---> Vrtec Sončnic | similar | soncnica vrtec",
                "Vrtec Mončnic <---> Vrtec Mončnic | similar | moncnic vrtec"}},
        {"the nearest group's first name wins over an earlier one", similar, 2,
            {"Tesarstvo Bernardi", "Tesarstvo Bernardicic", "Tesarstvo Bernardici"},
            {"Tesarstvo Bernardicic <---> Tesarstvo Bernardici | similar | bernardicic tesarstvo"}},
        // Legal forms as registers write them.
        {"a name without a form meets the name with its one form, in either order", fingerprint, 0,
            {"Ljubljanska banka d.d.", "LJUBLJANSKA BANKA", "Gorenjska banka", "Gorenjska banka d.d.",
                "Ljubljanska Banka"},
            {"Ljubljanska banka d.d. <---> LJUBLJANSKA BANKA | fingerprint | banka ljubljanska d.d.",
                "Gorenjska banka <---> Gorenjska banka d.d. | fingerprint | banka gorenjska",
                "Ljubljanska banka d.d. <---> Ljubljanska Banka | fingerprint | banka ljubljanska d.d."}},
        {"two forms never meet through the name without one", fingerprint, 0,
            {"Kras d.d.", "Kras d.o.o.", "Kras", "Pivka", "Pivka d.d.", "Pivka d.o.o.", "PIVKA"},
            {"Pivka <---> Pivka d.d. | fingerprint | pivka", "Pivka <---> PIVKA | fingerprint | pivka"}},
        {"the same in similar mode, and a typo of the group's first name", similar, 1,
            {"Zavarovalnica Triglav", "Zavarovalnica Triglav d.d.", "Zavarovalnca Triglav", "Kras d.d.",
                "Kras d.o.o.", "Kras"},
            {"Zavarovalnica Triglav <---> Zavarovalnica Triglav d.d. | similar | triglav zavarovalnica",
                "Zavarovalnica Triglav <---> Zavarovalnca Triglav | similar | triglav zavarovalnica"}},
        {"j.d.o.o. is a form of its own, however written", fingerprint, 0,
            {"Klik Medij j.d.o.o.", "KLIK MEDIJ JDOO", "Klik Medij d.o.o.", "Klik medij J. D. O. O."},
            {"Klik Medij j.d.o.o. <---> KLIK MEDIJ JDOO | fingerprint | klik medij j.d.o.o.",
                "Klik Medij j.d.o.o. <---> Klik medij J. D. O. O. | fingerprint | klik medij j.d.o.o."}},
        {"commas for dots and forms written out", fingerprint, 0,
            {"Novi Val d.d.", "NOVI VAL D,D,", "Novi val, delniška družba", "Mlin Kos d.o.o.",
                "Mlin Kos, družba z omejeno odgovornostjo", "Ante Jurić s.p.", "Ante Jurić, samostojni podjetnik"},
            {"Novi Val d.d. <---> NOVI VAL D,D, | fingerprint | novi val d.d.",
                "Novi Val d.d. <---> Novi val, delniška družba | fingerprint | novi val d.d.",
                "Mlin Kos d.o.o. <---> Mlin Kos, družba z omejeno odgovornostjo | fingerprint | kos mlin d.o.o.",
                "Ante Jurić s.p. <---> Ante Jurić, samostojni podjetnik | fingerprint | ante juric s.p."}},
        {"a short form before a word is initials or a place's prefix", fingerprint, 0,
            {"Gimnazija A. G. Matoša", "Gimnazija Matoša", "Gimnazija Matoša a.g.", "Osnovna šola Sp. Duplek",
                "Osnovna šola Duplek s.p.", "Osnovna šola Duplek"},
            {"Gimnazija Matoša <---> Gimnazija Matoša a.g. | fingerprint | gimnazija matosa",
                "Osnovna šola Duplek s.p. <---> Osnovna šola Duplek | fingerprint | duplek osnovna sola s.p."}},
        // Words split or joined by blanks otherwise.
        {"words split or joined", fingerprint, 0,
            {"Eko Dom d.o.o.", "EKODOM d.o.o.", "Eko-Dom d.o.o.", "EKODOM d.d.", "AGROMEHANIKA", "Agro Mehanika",
                "Agro Meh Anika"},
            {"Eko Dom d.o.o. <---> EKODOM d.o.o. | fingerprint | dom eko d.o.o.",
                "Eko Dom d.o.o. <---> Eko-Dom d.o.o. | fingerprint | dom eko d.o.o.",
                "AGROMEHANIKA <---> Agro Mehanika | fingerprint | agromehanika",
                "AGROMEHANIKA <---> Agro Meh Anika | fingerprint | agromehanika"}},
        // Two names of several words whose words run together alike, the
        // first name's joined key made again from it; in similar mode too.
        {"words split or joined, no name of one word", fingerprint, 0,
            {"Go2 Digital d.o.o.", "Mlin Kos", "GO 2DIGITAL d.o.o.", "Go2Digi Tal d.d.", "Mlinko S"},
            {"Go2 Digital d.o.o. <---> GO 2DIGITAL d.o.o. | fingerprint | digital go2 d.o.o.",
                "Mlin Kos <---> Mlinko S | fingerprint | kos mlin"}},
        {"words split or joined in similar mode", similar, 1,
            {"Go2 Digital d.o.o.", "Mlin Kos", "GO 2DIGITAL d.o.o.", "Go2Digi Tal d.d.", "Mlinko S"},
            {"Go2 Digital d.o.o. <---> GO 2DIGITAL d.o.o. | similar | digital go2 d.o.o.",
                "Mlin Kos <---> Mlinko S | similar | kos mlin"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check(c.mode, c.names, c.distance), c.lines) << c.what;
}

// A name of more words than are filed by their deletions (a register's
// field of 255 characters holds it, a Firebird column may hold more): a
// misspelling that moves its word from the first place among the others to
// the last, or to the middle, is found as in a short name, at both
// distances, and a word added is still no misspelling.
TEST(SimilarFinderTest, AMisspeltWordMovesInAVeryLongName)
{
    // Words of nine letters, none starting with a or z.
    std::string phrase;
    std::uint32_t seed = 7;
    for (int word = 0; word < 30; ++word) {
        for (int letter = 0; letter < 9; ++letter) {
            seed = seed * 1103515245u + 12345u;
            phrase += static_cast<char>('b' + (seed >> 16) % 24);
        }
        phrase += ' ';
    }
    ASSERT_GT(phrase.size(), match::nearKeysDeletionsUpTo);
    const std::vector<std::string> names{phrase + "Aisinovic", phrase + "Zisinovic", phrase + "Lisinovic",
        phrase + "Aisinovic Kovacevic", "Kratko Aisinovica", "Kratko Zisinovica"};
    for (const int distance : {1, 2}) {
        const Lines lines = check(MatchMode::Similar, names, distance, true);
        ASSERT_EQ(lines.size(), 3u) << "distance " << distance;
        EXPECT_NE(lines[0].find(" | 1-2"), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find(" | 1-3"), std::string::npos) << lines[1];
        EXPECT_NE(lines[2].find("Kratko Aisinovica <---> Kratko Zisinovica"), std::string::npos) << lines[2];
    }
}

// Similar groups are known only at the end; fingerprint groups at once.
TEST(SimilarFinderTest, ReportsWhenEachModeKnows)
{
    const std::vector<std::string> names = {"Mlin d.o.o.", "Pekarna Kruh", "MLIN d. o. o.", "pekarna  kruh"};
    std::size_t early = 0;
    EXPECT_EQ(check(MatchMode::Fingerprint, names, 1, true, &early),
        (Lines{"Mlin d.o.o. <---> MLIN d. o. o. | fingerprint | mlin d.o.o. | 1-3",
            "Pekarna Kruh <---> pekarna  kruh | fingerprint | kruh pekarna | 2-4"}));
    EXPECT_EQ(early, 2u);
    EXPECT_EQ(check(MatchMode::Similar, names, 1, true, &early),
        (Lines{"Mlin d.o.o. <---> MLIN d. o. o. | similar | mlin d.o.o. | 1-3",
            "Pekarna Kruh <---> pekarna  kruh | similar | kruh pekarna | 2-4"}));
    EXPECT_EQ(early, 0u);
}

// Fingerprint mode reports against the group's first record and never
// joins names that differ by a letter.
TEST(SimilarFinderTest, FingerprintModeIsKeyCollisionOnly)
{
    EXPECT_EQ(check(MatchMode::Fingerprint,
                  {"Čebelarstvo Žnidaršič", "Mlinarstvo Kos d.o.o.", "Cebelarstvo Znidarsic", "Mlinartvo Kos d.o.o.",
                      "ČEBELARSTVO  ŽNIDARŠIČ", "Mlin d.o.o.", "Mlin s.p."}),
        (Lines{"Čebelarstvo Žnidaršič <---> Cebelarstvo Znidarsic | fingerprint | cebelarstvo znidarsic",
            "Čebelarstvo Žnidaršič <---> ČEBELARSTVO  ŽNIDARŠIČ | fingerprint | cebelarstvo znidarsic"}));
}

// A table large enough that the end step reads its keys in two halves on
// two threads: the groups are those of one thread, misspellings whose
// first name lies in the other half included, and a word used by subjects
// in both halves is common to the whole table, not rare in each half.
TEST(SimilarFinderTest, TheSameGroupsOnOneThreadAsOnTwo)
{
    // Words of eight letters, the number's four base-26 digits twice, so
    // two words differ in two letters at least and none is a misspelling
    // of another; a letter added at the end is one.
    const auto word = [](std::size_t n) {
        std::string digits;
        for (int i = 0; i < 4; ++i, n /= 26)
            digits += static_cast<char>('a' + n % 26);
        return digits + digits;
    };
    constexpr std::size_t distinct = 30000;
    // "Ribolovec" and "Ribolovca" each name two subjects, one in each half:
    // neither is a misspelling, so the two names one letter apart stay two.
    std::vector<std::string> names = {"Ribolovec Kranj d.o.o.", "Ribolovca Bled d.o.o."};
    for (std::size_t n = 0; n < distinct; ++n)
        names.push_back("Gradbeništvo " + word(n) + " d.o.o.");
    names.push_back("Ribolovca Kranj d.o.o.");
    names.push_back("Ribolovec Bled d.o.o.");
    std::vector<std::size_t> expected(names.size());
    for (std::size_t n = 0; n < names.size(); ++n)
        expected[n] = n;
    // Misspellings of names in the first half, at its end and in the second half.
    for (const std::size_t n : {std::size_t{2}, distinct / 2 - 1, distinct / 2 + 3, distinct + 1}) {
        expected.push_back(n);
        names.push_back(names[n].substr(0, names[n].size() - 7) + "x d.o.o.");
    }

    match::Fingerprinter fingerprinter;
    match::FingerprintGroups nodes;
    match::FingerprintKey key;
    for (const std::string& name : names) {
        ASSERT_TRUE(fingerprinter.make(name, key));
        nodes.see(key.text, key.wordsSize, key.joined,
            match::FingerprintHashes::of(key.text, key.wordsSize, key.joined), name);
    }
    ASSERT_EQ(nodes.size(), names.size());
    const match::WordRule rule{match::similarMinimumWordLength, 2};
    const auto one = match::similarGroups(nodes, 1, rule, 1);
    EXPECT_EQ(match::similarGroups(nodes, 1, rule, 2), one);
    for (std::size_t n = 0; n < names.size(); ++n)
        EXPECT_EQ(one[n], expected[n]) << names[n];

    // Once every name has come, the look-ups are given back before the end
    // step, which reads only what stays; a name seen after that is refused.
    const std::size_t before = nodes.memoryUsed();
    nodes.stopSeeing();
    EXPECT_LT(nodes.memoryUsed(), before);
    EXPECT_EQ(match::similarGroups(nodes, 1, rule, 2), one);
    ASSERT_TRUE(fingerprinter.make(names[0], key));
    EXPECT_THROW(nodes.see(key.text, key.wordsSize, key.joined,
                     match::FingerprintHashes::of(key.text, key.wordsSize, key.joined), names[0]),
        std::logic_error);
}

} // namespace
} // namespace kontrola::check
