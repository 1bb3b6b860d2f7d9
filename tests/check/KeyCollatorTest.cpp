#include "TempDir.h"
#include "check/KeyCollator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace kontrola::check {
namespace {

struct LocaleCase {
    std::string posix;
    std::string icu;
};

TEST(KeyCollatorTest, MapsPosixLocaleNamesToIcu)
{
    const std::vector<LocaleCase> cases = {
        {"", ""},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"C.utf8", ""},
        {"sl_SI.UTF-8", "sl_SI"},
        {"sl_SI.ISO-8859-2", "sl_SI"},
        {"sl_SI", "sl_SI"},
        {"sl", "sl"},
        {"de_DE@euro", "de_DE"},
        {"de_DE.ISO-8859-15@euro", "de_DE"},
        {"sr_RS@latin", "sr_Latn_RS"},
        {"sr_RS.UTF-8@latin", "sr_Latn_RS"},
        {"uz_UZ.UTF-8@cyrillic", "uz_Cyrl_UZ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icuLocaleId(c.posix), c.icu) << c.posix;
}

TEST(KeyCollatorTest, UsesTheLocaleRulesOrTheRoot)
{
    EXPECT_EQ(KeyCollator("sl_SI.UTF-8").actualLocale(), "sl");
    EXPECT_EQ(KeyCollator("hr_HR.ISO-8859-2").actualLocale(), "hr");
    EXPECT_EQ(KeyCollator("C").actualLocale(), "root");
    EXPECT_EQ(KeyCollator("POSIX").actualLocale(), "root");
}

struct PairCase {
    std::string a;
    std::string b;
    bool equal;
};

// Case is ignored, ASCII or not; diacritics, blanks and punctuation count.
const std::vector<PairCase> pairCases = {
    {"Mlin", "MLIN", true},
    {"Mlin d.o.o.", "MLIN D.O.O.", true},
    {"Žaga", "žaga", true},
    {"Žaga Kovač", "ŽAGA KOVAČ", true},
    {"čŠž", "ČšŽ", true},
    {"Čevljarstvo", "C\u030Cevljarstvo", true}, // one letter, precomposed or not
    {"", "", true},
    {"Cena", "Čena", false},
    {"Sola", "Šola", false},
    {"Zaga", "Žaga", false},
    {"Mlin", "Mlin ", false},
    {" Mlin", "Mlin", false},
    {"Mlin  d.o.o.", "Mlin d.o.o.", false},
    {"Mlin d.o.o.", "Mlin d.o.o", false},
    {"A-B", "AB", false},
    {"A.B", "A B", false},
    {"Mlin", "Mlini", false},
    {"", " ", false},
};

class KeyCollatorLocaleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(KeyCollatorLocaleTest, ComparesKeysByTheRule)
{
    KeyCollator collator(GetParam());
    for (const auto& c : pairCases) {
        EXPECT_EQ(collator.equal(c.a, c.b), c.equal) << "\"" << c.a << "\" / \"" << c.b << "\"";
        // The hash table relies on this: equal keys, equal sort keys, and only then.
        const auto keyA = collator.sortKey(c.a);
        const std::vector<std::uint8_t> first(keyA.begin(), keyA.end());
        const auto keyB = collator.sortKey(c.b);
        const std::vector<std::uint8_t> second(keyB.begin(), keyB.end());
        EXPECT_EQ(first == second, c.equal) << "sort keys of \"" << c.a << "\" / \"" << c.b << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, KeyCollatorLocaleTest,
    ::testing::Values("C", "C.UTF-8", "sl_SI.UTF-8", "hr_HR.UTF-8", "en_US.UTF-8", "de_DE.UTF-8@euro"));

TEST(KeyCollatorTest, KeyRaisesOnlyAsciiLetters)
{
    EXPECT_EQ(KeyCollator::key("mlin žaga čšž d.o.o. 1a"), "MLIN žAGA čšž D.O.O. 1A");
}

TEST(KeyCollatorTest, LongNamesGetWholeKeys)
{
    KeyCollator collator("sl_SI.UTF-8");
    const std::string longName(5000, 'a');
    std::string other = longName;
    other.back() = 'b';
    EXPECT_TRUE(collator.equal(longName, std::string(5000, 'A')));
    const auto key = collator.sortKey(longName);
    const std::vector<std::uint8_t> first(key.begin(), key.end());
    const auto key2 = collator.sortKey(other);
    EXPECT_NE(first, std::vector<std::uint8_t>(key2.begin(), key2.end()));
}

struct EnvironmentCase {
    std::string lcAll;
    std::string lcCollate;
    std::string lang;
    std::string expected;
};

TEST(KeyCollatorTest, TakesTheCollationLocaleFromTheEnvironment)
{
    const char* before = std::setlocale(LC_COLLATE, nullptr);
    const std::string processLocale = before ? before : "";
    const std::vector<EnvironmentCase> cases = {
        {"", "sl_SI.UTF-8", "en_US.UTF-8", "sl_SI.UTF-8"},
        {"", "", "sl_SI.UTF-8", "sl_SI.UTF-8"},
        {"C", "sl_SI.UTF-8", "sl_SI.UTF-8", "C"},
        {"", "", "", "C"},
    };
    for (const auto& c : cases) {
        testing::ScopedEnv all("LC_ALL", c.lcAll);
        testing::ScopedEnv collate("LC_COLLATE", c.lcCollate);
        testing::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(userCollationLocale(), c.expected) << c.lcAll << "/" << c.lcCollate << "/" << c.lang;
    }
    // Asking leaves the process's own collation locale as it was.
    EXPECT_EQ(std::setlocale(LC_COLLATE, nullptr), processLocale);

    testing::ScopedEnv all("LC_ALL", "sl_SI.UTF-8");
    EXPECT_EQ(KeyCollator().actualLocale(), "sl");
}

} // namespace
} // namespace kontrola::check
