// Every real sample table read through openParadoxTable and through a STANDARD
// alias, compared with the independent dumps under expected/.
#include "engine/Database.h"
#include "engine/FieldInfo.h"
#include "engine/Table.h"
#include "engine/paradox/ParadoxDriver.h"

#include "ExpectedDump.h"
#include "SampleTables.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kontrola;
using namespace kontrola::testing;
using engine::FieldType;

namespace {

// Turns the driver's field type into the letter the dumps use, so the two can be compared
// directly. A type without a case gives '?', which then shows up as a mismatch against the dump's
// letter.
char typeLetter(FieldType type)
{
    switch (type) {
    case FieldType::String: return 'A';
    case FieldType::Date: return 'D';
    case FieldType::SmallInt: return 'S';
    case FieldType::Integer: return 'I';
    case FieldType::Money: return '$';
    case FieldType::Float: return 'N';
    case FieldType::Boolean: return 'L';
    case FieldType::Memo: return 'M';
    case FieldType::Blob: return 'B';
    case FieldType::FormattedMemo: return 'F';
    case FieldType::OLE: return 'O';
    case FieldType::Graphic: return 'G';
    case FieldType::Time: return 'T';
    case FieldType::Timestamp: return '@';
    case FieldType::AutoInc: return '+';
    case FieldType::BCD: return '#';
    case FieldType::Bytes: return 'Y';
    default: return '?';
    }
}

// The dump writes bad values as baddate(x) / badts(x).
std::string badValue(const std::string& text, const std::string& tag)
{
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test.
    // An empty result tells the caller that the value is an ordinary one.
    if (text.rfind(tag + "(", 0) != 0)
        return {};
    // Drops the tag, the opening and the closing parenthesis. For baddate(123), 12 characters with
    // a tag of 7, this takes 12 - 7 - 2 = 3 characters from position 8, which gives 123.
    return text.substr(tag.size() + 1, text.size() - tag.size() - 2);
}

// Checks one value against the dump. BCD and binary values are checked by
// other tests: the dump shows them raw.
void expectValue(char type, const JsonValue& expected, const std::string& ours, const std::string& where)
{
    SCOPED_TRACE(where);
    // Nulls are settled before the type is looked at, so they are checked even for the types the
    // switch leaves alone.
    if (expected.kind == JsonValue::Kind::Null) {
        EXPECT_EQ(ours, "");
        return;
    }
    switch (type) {
    case 'A': EXPECT_EQ(ours, expected.text); break;
    case 'S': case 'I': case '+': EXPECT_EQ(ours, expected.text); break;
    // Compared as numbers, because the same value can be written in more than one way. An empty
    // text makes stod throw, which fails the test as well.
    case 'N': case '$': EXPECT_EQ(std::stod(ours), expected.number); break;
    case 'L': EXPECT_EQ(ours, expected.boolean ? "True" : "False"); break;
    case 'D': {
        const std::string bad = badValue(expected.text, "baddate");
        EXPECT_EQ(ours, bad.empty() ? expected.text : bad);
        break;
    }
    // The dump may write whole seconds with a fraction where the driver leaves it out: 08:15:00
    // here matches 08:15:00.000 there.
    case 'T': EXPECT_TRUE(ours == expected.text || ours + ".000" == expected.text) << ours; break;
    case '@': {
        const std::string bad = badValue(expected.text, "badts");
        if (bad.empty()) {
            EXPECT_EQ(ours, expected.text);
        } else {
            // A bad timestamp is a raw number on both sides, and its digits may be formatted
            // differently, so the values are compared and not the texts.
            EXPECT_EQ(std::stod(ours), std::stod(bad));
        }
        break;
    }
    case 'M': case 'F': {
        // The dump shows at most 40 characters of the inline part.
        const std::string leader = expected.at("leader").text;
        EXPECT_EQ(ours.substr(0, leader.size()), leader);
        // The prefix check above holds for any length. Only when the blob is no longer than the
        // part shown is the whole text known, and then it must match exactly. A memo of 300 with
        // 40 characters shown is checked on those 40 alone.
        const auto length = static_cast<std::size_t>(expected.at("blobLen").number);
        if (length <= leader.size()) {
            EXPECT_EQ(ours, leader);
        }
        break;
    }
    default: break;
    }
}

class SampleTableTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleTableTest, MatchesTheIndependentDump)
{
    const SampleCase& c = GetParam();
    const ExpectedDump dump = ExpectedDump::load(expectedDump(c.file));
    engine::ParadoxOpenOptions options;
    options.fallbackCodePage = c.codePage; // used only by tables whose header names none
    auto cursor = engine::openParadoxTable(sample(c.file), options);

    const auto& fields = cursor->fields();
    // An ASSERT, because the loops below use one index for both lists and would run past the
    // shorter one.
    ASSERT_EQ(fields.size(), dump.fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE("field " + std::to_string(i + 1));
        // The dump shows the name's raw bytes as Latin-1 characters. They are turned back into
        // bytes and decoded in the sample's code page: byte 0x8A, a control character in Latin-1,
        // is Š in 1250.
        EXPECT_EQ(fields[i].name, decodeWithIcu(latin1Bytes(dump.fields[i].latin1Name), c.codePage));
        EXPECT_EQ(typeLetter(fields[i].type), dump.fields[i].type);
        // The dump leaves the size empty for some fields, and those are not compared.
        if (!dump.fields[i].size.empty()) {
            EXPECT_EQ(std::to_string(fields[i].size), dump.fields[i].size);
        }
    }

    std::size_t row = 0;
    for (; !cursor->eof(); cursor->next(), ++row) {
        ASSERT_LT(row, dump.records.size()) << "more records than the dump";
        const JsonValue& record = dump.records[row];
        ASSERT_EQ(record.items.size(), fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            expectValue(dump.fields[i].type, record.items[i], std::string(cursor->text(i)),
                        "record " + std::to_string(row + 1) + " field " + fields[i].name);
    }
    // The loop stops the test at a surplus record; this catches a cursor that ends too early. The
    // next line holds the count against the number stored in the table's own header.
    EXPECT_EQ(row, dump.records.size());
    EXPECT_EQ(row, static_cast<std::size_t>(dump.header.at("numRecords").number));

    // first() rewinds to the same first record.
    cursor->first();
    // The cursor stands at its end here, so first() has to bring it back, except in an empty
    // table, where it stays at the end.
    EXPECT_EQ(cursor->eof(), dump.records.empty());
    if (!dump.records.empty() && dump.fields[0].type == 'A')
        expectValue('A', dump.records[0].items[0], std::string(cursor->text(0)), "after first()");
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleTableTest, ::testing::ValuesIn(dumpedSamples()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so each
                             // other character of the file name is replaced. Names must also be
                             // unique: two samples that differ only in such characters would
                             // clash.
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The same tables through the engine: a STANDARD alias on the samples folder,
// the engine's default code page for the tables that name none.
TEST(SampleTablesThroughAlias, AlphaValuesMatchTheDumps)
{
    TempDir dir;
    const auto ini = dir.write("engine.ini", "[engine]\nCODE PAGE = 866\n[alias SAMPLES]\nTYPE = STANDARD\nPATH = "
                                                 + samplesDir().string() + "\n");
    // Has to come before the database connects, since the alias and the default code page are
    // found through this variable.
    ScopedEnv env("KONTROLA_ENGINE_CONFIG", ini.string());
    engine::Database database;
    database.setAliasName("samples");
    database.setConnected(true);

    // All tables go through the one connection made above, and each is closed before the next is
    // opened.
    for (const SampleCase& c : dumpedSamples()) {
        if (c.codePage == 1250 || c.file.find("date35") != std::string::npos)
            continue; // header names no code page and the text is not Cyrillic: other tests cover these
        SCOPED_TRACE(c.file);
        const ExpectedDump dump = ExpectedDump::load(expectedDump(c.file));
        engine::Table table("tbSubj");
        table.setDatabase(&database);
        table.setTableName(c.file.substr(0, c.file.size() - 3)); // the name without ".DB"
        table.open();
        std::size_t row = 0;
        for (; !table.eof(); table.next(), ++row) {
            ASSERT_LT(row, dump.records.size());
            for (std::size_t i = 0; i < dump.fields.size(); ++i)
                if (dump.fields[i].type == 'A')
                    expectValue('A', dump.records[row].items[i], std::string(table.fieldText(table.fields()[i].name)),
                                "record " + std::to_string(row + 1));
        }
        EXPECT_EQ(row, dump.records.size());
        table.close();
    }
}

// BCD values, read from the dump's raw bytes with the format documents:
// a sign/decimals byte and 32 digit nibbles, inverted when negative.
TEST(SampleTableValues, BcdValues)
{
    struct Case {
        std::string file;
        std::size_t column;
        std::vector<std::string> values;
    };
    // The column counts from zero. An empty entry stands for a null, which is kept apart from a
    // stored zero, as the third file shows with both in one column.
    const std::vector<Case> cases = {
        {"leonhad+paradoxdriver__bcd.db", 0, {"1.23", "-1.23", "0"}},
        {"leonhad+paradoxdriver__bcd.db", 1, {"1", "-1", ""}},
        {"celebithil+Rparadox__TypSammlung.DB", 5, {"40", "", "13.123457", "0", "-40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto cursor = engine::openParadoxTable(sample(c.file), {});
        std::vector<std::string> values;
        for (; !cursor->eof(); cursor->next())
            values.emplace_back(cursor->text(c.column));
        // Comparing whole lists checks the number and order of the records along with the values.
        EXPECT_EQ(values, c.values);
    }
}

} // namespace
