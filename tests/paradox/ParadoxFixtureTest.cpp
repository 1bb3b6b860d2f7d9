// Tables from our writer for what the samples do not show: every version and
// block size, nulls of every type, chains out of file order, empty blocks.
#include "engine/paradox/ParadoxDriver.h"
#include "paradoxwriter/ParadoxWriter.h"

#include "CursorRows.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace kontrola;
using namespace kontrola::testing;
using paradoxwriter::ParadoxWriter;
using paradoxwriter::WriterConfig;
using Values = std::vector<std::optional<std::string>>;

namespace {

// The text each value reads back as: null reads empty.
Rows expectedRows(const std::vector<Values>& records)
{
    Rows rows;
    for (const Values& r : records) {
        auto& row = rows.emplace_back();
        // A null and an empty string give the same expected text, so these comparisons cannot tell
        // the two apart.
        for (const auto& v : r)
            row.push_back(v.value_or(""));
    }
    return rows;
}

// Writes the table, opens it and reads it to the end. The file name is fixed, so each call needs
// its own directory if an earlier file is to survive.
Rows roundTrip(const ParadoxWriter& writer, const TempDir& dir, engine::ParadoxOpenOptions options = {})
{
    const auto file = dir / "T.DB";
    writer.write(file);
    auto cursor = engine::openParadoxTable(file, options);
    return readRows(*cursor);
}

TEST(ParadoxFixtures, EveryTypeWithValuesAndNulls)
{
    ParadoxWriter w({.version = 12, .codePage = 1250});
    // Memo and binary fields spend 10 bytes of their size on the reference to the blob, and the
    // rest holds inline data. M with 20 leaves 10 bytes, exactly the length of "short memo"; F
    // with 13 leaves 3, the length of "fmt".
    const std::vector<std::pair<char, int>> types = {
        {'A', 20}, {'S', 0}, {'I', 0}, {'+', 0}, {'N', 0}, {'$', 0}, {'D', 0}, {'T', 0},
        {'@', 0}, {'L', 0}, {'#', 4}, {'M', 20}, {'F', 13}, {'B', 14}, {'G', 12}, {'O', 12}, {'Y', 4}};
    for (const auto& [type, size] : types)
        w.addField(std::string("F") + type, type, size);
    // Values stand in the order of the types above, 17 to a record. The integers reach the largest
    // 32-bit value and stop one short of the 16-bit and 32-bit minimum. The last record is built
    // from the number of types and is null throughout, so it grows with the list.
    const std::vector<Values> records = {
        {"  blanks kept  ", "-32767", "2147483647", "1", "-0.5", "1234.25", "2024-02-29", "23:59:59.250",
         "1999-12-31T08:15:00", "True", "-12.5", "short memo", "fmt", "00ff10", "0a", "0b", "01020304"},
        {"x", "0", "-2147483647", "2", "1e+300", "0.01", "0001-01-01", "00:00:01.5", "9999-12-31T23:59:59.999",
         "False", "0.0001", "", "", "", "", "", "ff"},
        Values(types.size()),
    };
    for (const Values& r : records)
        w.addRecord(r);
    TempDir dir;
    Rows expected = expectedRows(records);
    // The indexes are record, then field: 7 is the T field and 16 the Y field. A time with a
    // fraction reads back with three decimals, so this text differs from the one written.
    expected[1][7] = "00:00:01.500";
    expected[1][16] = "ff000000"; // bytes keep their full width
    EXPECT_EQ(roundTrip(w, dir), expected);
}

TEST(ParadoxFixtures, MemoLongerThanItsInlinePartReadsTheInlinePart)
{
    // Of the 15 bytes, 10 go to the blob reference and 5 are left for text, hence "the f". The
    // reader is expected to stop there and not to fail over the rest.
    ParadoxWriter w;
    w.addField("Memo", 'M', 15);
    w.addRecord({"the first five and the rest in the .MB file"});
    TempDir dir;
    EXPECT_EQ(roundTrip(w, dir), (Rows{{"the f"}}));
}

// Every version byte and block size, with records over several blocks.
TEST(ParadoxFixtures, VersionsAndBlockSizes)
{
    struct Case {
        int version;
        int blockKiB;
        int records;
    };
    const std::vector<Case> cases = {{3, 1, 300}, {4, 2, 300}, {5, 3, 300}, {9, 4, 300},
                                     {10, 8, 1000}, {11, 16, 2000}, {12, 32, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + ", " + std::to_string(c.blockKiB) + " KiB");
        ParadoxWriter w({.version = c.version, .blockSizeKiB = c.blockKiB});
        w.addField("Naziv", 'A', 40);
        w.addField("Id", 'I');
        // The number makes each record unique, so a block that is skipped, read twice or taken out
        // of order shows up in the comparison.
        std::vector<Values> records;
        for (int i = 0; i < c.records; ++i)
            records.push_back({"Subject " + std::to_string(i), std::to_string(i)});
        for (const Values& r : records)
            w.addRecord(r);
        // Guards the test itself: in a table of one block, following the chain would go untested.
        // A record takes 40 + 4 = 44 bytes, so 300 of them make 13200 bytes. That is only just
        // above the 12288 of three 4 KiB blocks, the tightest case, so fewer records there would
        // fail here.
        ASSERT_GT(c.records * w.recordSize(), 3 * w.blockSize()); // spans several blocks
        TempDir dir;
        w.write(dir / "T.DB");
        auto cursor = engine::openParadoxTable(dir / "T.DB", {});
        ASSERT_EQ(cursor->fields().size(), 2u);
        EXPECT_EQ(cursor->fields()[0].name, "Naziv");
        EXPECT_EQ(cursor->fields()[1].name, "Id");
        EXPECT_EQ(readRows(*cursor), expectedRows(records));
    }
}

TEST(ParadoxFixtures, ChainOutOfFileOrderAndEmptyBlocksGiveChainOrder)
{
    struct Case {
        const char* what;
        bool reverse;
        bool emptyBlock;
    };
    for (const Case& c : {Case{"reversed", true, false}, Case{"empty block", false, true}, Case{"both", true, true}}) {
        SCOPED_TRACE(c.what);
        // With at most 3 records to a block, the 10 records need four blocks, filled 3, 3, 3 and
        // 1. This gives the reversal and the empty block a chain long enough to matter.
        ParadoxWriter w({.blockSizeKiB = 1, .maxRecordsPerBlock = 3});
        w.addField("N", 'S');
        std::vector<Values> records;
        for (int i = 1; i <= 10; ++i)
            records.push_back({std::to_string(i)});
        for (const Values& r : records)
            w.addRecord(r);
        // The switches must be set before roundTrip writes the file. Reversing changes where
        // blocks lie in the file but not their order in the chain, so the expected rows stay the
        // same in all three cases.
        w.faults().reverseBlocks = c.reverse;
        // An empty block in the chain must be stepped over; a reader that took it for the end
        // would lose the records behind it.
        w.faults().emptyBlockInChain = c.emptyBlock;
        TempDir dir;
        EXPECT_EQ(roundTrip(w, dir), expectedRows(records));
    }
}

TEST(ParadoxFixtures, HeaderSizeIsTakenFromTheHeader)
{
    // -1: exactly what the header needs, as in 3.0 tables of 222 bytes.
    for (int headerSize : {0, -1, 4096, 2048 + 512}) {
        // The data blocks begin where the header ends, so a reader that assumed one fixed header
        // size would look for the first record in the wrong place. 2048 + 512 = 2560 also rules
        // out rounding to whole multiples of 2048.
        ParadoxWriter w({.version = 4, .headerSize = headerSize});
        w.addField("Naziv", 'A', 10);
        w.addRecord({"Ana"});
        w.addRecord({"Bor"});
        TempDir dir;
        EXPECT_EQ(roundTrip(w, dir), (Rows{{"Ana"}, {"Bor"}})) << headerSize;
    }
}

TEST(ParadoxFixtures, EmptyTableIsAtItsEndAtOnce)
{
    ParadoxWriter w;
    w.addField("Naziv", 'A', 60);
    TempDir dir;
    w.write(dir / "E.DB");
    auto cursor = engine::openParadoxTable(dir / "E.DB", {});
    // The cursor must report its end straight after opening, before any call to first(), and
    // first() must not change that.
    EXPECT_TRUE(cursor->eof());
    cursor->first();
    EXPECT_TRUE(cursor->eof());
    // The field list comes from the header, so it is complete even without a record.
    ASSERT_EQ(cursor->fields().size(), 1u);
    EXPECT_EQ(cursor->fields()[0].name, "Naziv");
    EXPECT_EQ(cursor->fields()[0].size, 60);
}

// Fields of the company register: names, types and sizes as the table component binds them.
TEST(ParadoxFixtures, FieldsGiveNameTypeAndSize)
{
    ParadoxWriter w;
    w.addField("Podjetje", 'A', 30);
    w.addField("DataBase", 'A', 255);
    w.addField("Stevilka", 'S');
    w.addField("Znesek", '#', 2);
    w.addField("Opomba", 'M', 40);
    TempDir dir;
    w.write(dir / "Podjetje.DB");
    auto cursor = engine::openParadoxTable(dir / "Podjetje.DB", {});
    using engine::FieldType;
    // The S field was added without a size and reports 2, its width in bytes. The memo reports its
    // declared 40, not the 30 bytes left for inline text. The order must match the addField calls,
    // since the loop compares by position.
    const std::vector<engine::FieldInfo> expected = {{"Podjetje", FieldType::String, 30},
                                                     {"DataBase", FieldType::String, 255},
                                                     {"Stevilka", FieldType::SmallInt, 2},
                                                     {"Znesek", FieldType::BCD, 2},
                                                     {"Opomba", FieldType::Memo, 40}};
    ASSERT_EQ(cursor->fields().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(cursor->fields()[i].name, expected[i].name);
        EXPECT_EQ(cursor->fields()[i].type, expected[i].type);
        EXPECT_EQ(cursor->fields()[i].size, expected[i].size);
    }
}

// Values stay valid per column until the cursor moves.
TEST(ParadoxFixtures, EachColumnKeepsItsTextUntilTheCursorMoves)
{
    ParadoxWriter w;
    w.addField("A", 'A', 5);
    w.addField("B", 'A', 5);
    w.addRecord({"one", "two"});
    TempDir dir;
    w.write(dir / "T.DB");
    auto cursor = engine::openParadoxTable(dir / "T.DB", {});
    // Both views are taken before either is compared. If the columns shared one text buffer,
    // fetching the second would overwrite the first and the check on "one" would fail.
    const std::string_view a = cursor->text(0);
    const std::string_view b = cursor->text(1);
    EXPECT_EQ(a, "one");
    EXPECT_EQ(b, "two");
}

TEST(ParadoxFixtures, ReadOnlyFileIsReadAndLeftUnchanged)
{
    ParadoxWriter w;
    w.addField("Naziv", 'A', 10);
    w.addRecord({"Ana"});
    TempDir dir;
    const auto file = dir / "RO.DB";
    w.write(file);
    // Write permission is taken away only after the table has been written. From here on, an
    // attempt to open it for writing is refused to an ordinary user.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const auto before = std::filesystem::last_write_time(file);
    {
        auto cursor = engine::openParadoxTable(file, {});
        EXPECT_EQ(readRows(*cursor), (Rows{{"Ana"}}));
        // A second reader at the same time: nothing is locked.
        auto other = engine::openParadoxTable(file, {});
        EXPECT_EQ(readRows(*other), (Rows{{"Ana"}}));
    }
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
    // The time stamp alone could miss a change within its resolution, so the whole content is
    // compared with the bytes the writer produces.
    EXPECT_EQ(std::vector<unsigned char>(w.bytes()), [&] {
        std::ifstream in(file, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }());
    // Nothing else was created beside the table.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

} // namespace
