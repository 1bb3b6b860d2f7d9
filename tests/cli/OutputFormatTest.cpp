#include "cli/OutputFormat.h"

#include <gtest/gtest.h>

namespace kontrola::cli {
namespace {

struct EscapeCase {
    std::string value;
    std::string tsv;
    std::string json;
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, TsvAndJson)
{
    EXPECT_EQ(tsvField(GetParam().value), GetParam().tsv);
    EXPECT_EQ(jsonString(GetParam().value), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(Values, Escaping,
    ::testing::Values(
        EscapeCase{"", "", "\"\""},
        EscapeCase{"Mlin d.o.o.", "Mlin d.o.o.", "\"Mlin d.o.o.\""},
        EscapeCase{"a\tb", "a\\tb", "\"a\\tb\""},
        EscapeCase{"one\ntwo\r\n", "one\\ntwo\\r\\n", "\"one\\ntwo\\r\\n\""},
        EscapeCase{"C:\\Data\\", "C:\\\\Data\\\\", "\"C:\\\\Data\\\\\""},
        EscapeCase{"\\t is not a tab", "\\\\t is not a tab", "\"\\\\t is not a tab\""},
        EscapeCase{"Kovač \"Žaga\"", "Kovač \"Žaga\"", "\"Kovač \\\"Žaga\\\"\""},
        EscapeCase{std::string("\x01\x1f\x7f\b\f", 5), std::string("\x01\x1f\x7f\b\f", 5),
            "\"\\u0001\\u001f\x7f\\b\\f\""},
        EscapeCase{"日本 €", "日本 €", "\"日本 €\""}));

TEST(FormatRepeat, EachFormatKeepsTheThreeValuesApart)
{
    const check::Repeat withCompany{"Alfa\t1", "Mlin", "MLIN \"x\""};
    EXPECT_EQ(formatRepeat(OutputFormat::Text, withCompany), "Pod: Alfa\t1 <---> Mlin <---> MLIN \"x\"");
    EXPECT_EQ(formatRepeat(OutputFormat::Tsv, withCompany), "Alfa\\t1\tMlin\tMLIN \"x\"");
    EXPECT_EQ(formatRepeat(OutputFormat::Json, withCompany),
        "{\"company\":\"Alfa\\t1\",\"first\":\"Mlin\",\"name\":\"MLIN \\\"x\\\"\"}");

    const check::Repeat single{"", "Žaga", "žaga"};
    EXPECT_EQ(formatRepeat(OutputFormat::Text, single), "Žaga <---> žaga");
    EXPECT_EQ(formatRepeat(OutputFormat::Tsv, single), "\tŽaga\tžaga");
    EXPECT_EQ(formatRepeat(OutputFormat::Json, single), "{\"company\":\"\",\"first\":\"Žaga\",\"name\":\"žaga\"}");
}

} // namespace
} // namespace kontrola::cli
