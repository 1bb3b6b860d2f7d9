// Damaged tables give an Error naming the file and the fault: never a crash,
// a hang or a read outside the file.
#include "engine/Error.h"
#include "engine/paradox/ParadoxDriver.h"
#include "paradoxwriter/ParadoxWriter.h"

#include "CursorRows.h"
#include "SampleTables.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

using namespace kontrola;
using namespace kontrola::testing;
using paradoxwriter::ParadoxWriter;
using paradoxwriter::WriterFaults;
using Bytes = std::vector<unsigned char>;

namespace {

// Opens the table and reads every field of every record; the Error's text,
// or "" when it read cleanly.
std::string readError(const std::filesystem::path& file)
{
    // Only engine::Error is turned into text. Any other exception escapes and makes gtest fail the
    // test.
    try {
        auto cursor = engine::openParadoxTable(file, {});
        // Opening alone is not enough, because a fault further along the block chain may show only
        // when the cursor gets there.
        readRows(*cursor);
        return {};
    } catch (const engine::Error& e) {
        return e.what();
    }
}

// The same check on bytes in memory, with no file to write for each mutant. The name mem.db stands
// in for the path in error texts.
std::string readError(const Bytes& bytes)
{
    try {
        auto cursor = engine::openParadoxTable(std::span<const unsigned char>(bytes), "mem.db", {});
        readRows(*cursor);
        // A second pass, so that going back to the start is tried on damaged data too.
        cursor->first();
        readRows(*cursor);
        return {};
    } catch (const engine::Error& e) {
        return e.what();
    }
}

// A 1 KiB-block table of 20 records over 4 blocks.
ParadoxWriter smallTable()
{
    // A record takes 10 + 2 = 12 bytes, so far more than six would fit in a block. The limit
    // spreads them as 6, 6, 6 and 2, which gives the chain cases several blocks to work with.
    ParadoxWriter w({.version = 12, .blockSizeKiB = 1, .maxRecordsPerBlock = 6});
    w.addField("Naziv", 'A', 10);
    w.addField("Stevilka", 'S');
    for (int i = 0; i < 20; ++i)
        w.addRecord({"Subjekt" + std::to_string(i), std::to_string(i)});
    return w;
}

// One way to damage smallTable(). Either function may be null and is then skipped.
struct BadCase {
    const char* what;
    // Set before the bytes are produced, so the writer itself builds the damage in.
    std::function<void(WriterFaults&)> fault;
    // Changes the finished bytes, for damage made by overwriting single header bytes.
    std::function<void(const ParadoxWriter&, Bytes&)> patch;
    std::string message; // a part of the error text
};

TEST(ParadoxBadInput, EachFaultGivesAnErrorNamingFileAndFault)
{
    const ParadoxWriter base = smallTable();
    // Each field has two bytes here, type and then size, so fields + 1 is the size of Naziv and
    // fields + 3 that of Stevilka.
    const std::size_t fields = 0x78; // field list of a 4.x+ header
    // The numbers in the messages follow from smallTable(): a header of 2048 bytes, four blocks of
    // 1024, and fields of 12 bytes in all. A record size of 8 is therefore too small for the
    // fields, and one of 2000 too large for a block. Some lambdas capture base or fields by
    // reference, so both must live as long as the list.
    const std::vector<BadCase> cases = {
        {"empty file", [](WriterFaults& f) { f.truncateTo = 0; }, nullptr, "truncated"},
        {"truncated in the header", [](WriterFaults& f) { f.truncateTo = 60; }, nullptr, "truncated"},
        {"truncated before the data", [](WriterFaults& f) { f.truncateTo = 1000; }, nullptr,
         "header size 2048 is past the end of the file (1000 bytes)"},
        {"truncated inside a block", [&](WriterFaults& f) { f.truncateTo = base.blockOffset(3) + 100; }, nullptr,
         "truncated: block 3 is incomplete"},
        {"header size 0", [](WriterFaults& f) { f.headerSize = 0; }, nullptr, "header size 0 is too small"},
        {"header size past the file", [](WriterFaults& f) { f.headerSize = 60000; }, nullptr,
         "header size 60000 is past the end of the file"},
        {"record size 0", [](WriterFaults& f) { f.recordSize = 0; }, nullptr, "record size 0"},
        {"record size larger than a block", [](WriterFaults& f) { f.recordSize = 2000; }, nullptr,
         "record size 2000 does not fit in a block of 1024 bytes"},
        {"record size smaller than its fields", [](WriterFaults& f) { f.recordSize = 8; }, nullptr,
         "the fields need 12 bytes but the record size is 8"},
        {"no fields", [](WriterFaults& f) { f.fieldCount = 0; }, nullptr, "declares no fields"},
        {"field count that cannot fit", [](WriterFaults& f) { f.fieldCount = 5000; }, nullptr,
         "field count 5000 does not fit in a header of 2048 bytes"},
        {"next block past the end", [](WriterFaults& f) { f.firstBlockNext = 999; }, nullptr,
         "block 999 is past the end of the file (which has 4 blocks)"},
        {"first block past the end", [](WriterFaults& f) { f.firstBlock = 77; }, nullptr,
         "block 77 is past the end of the file"},
        {"chain that loops", [](WriterFaults& f) { f.loopChain = true; }, nullptr,
         "the block chain loops back to block 1"},
        {"block that points to itself", [](WriterFaults& f) { f.firstBlockNext = 1; }, nullptr,
         "the block chain loops back to block 1"},
        {"record offset past its block", [](WriterFaults& f) { f.firstBlockLastOffset = 1012; }, nullptr,
         "record offset 1012 is past the end of block 1 (1024 bytes)"},
        {"unknown version", nullptr, [](const ParadoxWriter&, Bytes& b) { b[0x39] = 20; }, "unknown version byte 20"},
        {"block size code 0", nullptr, [](const ParadoxWriter&, Bytes& b) { b[0x05] = 0; }, "block size code 0"},
        {"block size code 33", nullptr, [](const ParadoxWriter&, Bytes& b) { b[0x05] = 33; }, "block size code 33"},
        {"index file", nullptr, [](const ParadoxWriter&, Bytes& b) { b[0x04] = 1; }, "file type 1"},
        {"encrypted", nullptr, [](const ParadoxWriter&, Bytes& b) { b[0x5C] = 0x2A; }, "encrypted"},
        {"alpha field of size 0", nullptr, [&](const ParadoxWriter&, Bytes& b) { b[fields + 1] = 0; },
         "field 1 (type A) has size 0"},
        {"short integer of size 7", nullptr, [&](const ParadoxWriter&, Bytes& b) { b[fields + 3] = 7; },
         "field 2 (type S) has size 7, not 2"},
        {"memo too small for its reference", nullptr,
         [&](const ParadoxWriter&, Bytes& b) { b[fields] = 0x0C; b[fields + 1] = 4; },
         "field 1 (type M) has size 4, less than the 10 bytes"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that faults do not add up from one case to the next.
        ParadoxWriter w = base;
        if (c.fault)
            c.fault(w.faults());
        Bytes bytes = w.bytes();
        if (c.patch)
            c.patch(w, bytes);
        TempDir dir;
        const auto file = dir / "SUBJEKT.DB";
        {
            // The inner scope closes the stream, which flushes it, before readError opens the
            // file.
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        const std::string error = readError(file);
        // Each error must name the file as well as the fault, whichever check raised it.
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A 3.0 table whose header ends right after its field names: a name that
// runs to the end has no terminator within the header.
TEST(ParadoxBadInput, FieldNamePastTheHeader)
{
    ParadoxWriter w({.version = 3, .headerSize = -1});
    w.addField("Naziv", 'A', 10);
    w.addRecord({"x"});
    Bytes bytes = w.bytes();
    // The untouched table has to read first, so that the error below can come only from the one
    // changed byte.
    EXPECT_EQ(readError(bytes), "");
    // Overwrites the last byte of the header, which ended the name of the only field.
    bytes[w.headerSize() - 1] = 'x';
    EXPECT_EQ(readError(bytes), "Paradox table mem.db: the name of field 1 runs past the end of the header ("
                                    + std::to_string(w.headerSize()) + " bytes)");
}

TEST(ParadoxBadInput, MissingFileNamesTheFile)
{
    TempDir dir;
    // The directory is new and nothing is written to it, so the open itself must fail, and with an
    // Error.
    const std::string error = readError(dir / "NONE.DB");
    EXPECT_NE(error.find((dir / "NONE.DB").string()), std::string::npos) << error;
}

// Deterministic mutants of the real samples: every one reads or fails with
// an Error; a file cut inside its header always fails.
TEST(ParadoxBadInput, MutatedSamplesReadOrFailCleanly)
{
    // The seed is fixed and the standard defines the output of mt19937, so a failing mutant comes
    // back on the next run. Plain % is used below because the results of the library's
    // distributions differ between implementations.
    std::mt19937 random(20261215);
    std::size_t failed = 0, read = 0;
    for (const SampleCase& c : dumpedSamples()) {
        SCOPED_TRACE(c.file);
        std::ifstream in(sample(c.file), std::ios::binary);
        const Bytes original((std::istreambuf_iterator<char>(in)), {});
        if (original.size() > 64 * 1024)
            continue; // the big one adds time, not cases: the fuzzer has it as a seed
        // A sample that does not read cleanly would make its mutants meaningless, so the test
        // stops here.
        ASSERT_EQ(readError(original), "");
        // The header size is stored low byte first at offsets 2 and 3: the bytes 00 08 give 2048.
        const std::size_t headerSize = original[2] | (original[3] << 8);

        // Either outcome is accepted and only counted. What must not happen is a crash, a hang or
        // an exception other than Error.
        auto check = [&](const Bytes& mutant) {
            (readError(mutant).empty() ? read : failed)++;
        };
        // Gives at most 300 cuts per sample. A file of 4096 bytes has step 14 and 293 cuts; the +
        // 1 keeps the step above zero for files under 300 bytes.
        const std::size_t step = original.size() / 300 + 1;
        for (std::size_t length = 0; length < original.size(); length += step) {
            const Bytes cut(original.begin(), original.begin() + static_cast<long>(length));
            // Without its whole header a table can never be read. A cut behind it may go either
            // way, so it is only counted.
            if (length < headerSize)
                EXPECT_NE(readError(cut), "") << "cut at " << length;
            else
                check(cut);
        }
        // Tries five edge values in each of the first 256 bytes, or in fewer if the file is
        // shorter.
        for (std::size_t at = 0; at < std::min<std::size_t>(original.size(), 0x100); ++at)
            for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                Bytes mutant = original;
                mutant[at] = value;
                check(mutant);
            }
        for (int n = 0; n < 300; ++n) {
            Bytes mutant = original;
            // Between one and eight bytes change. The same position may be drawn twice.
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int k = 0; k < changes; ++k)
                mutant[random() % mutant.size()] = static_cast<unsigned char>(random());
            check(mutant);
        }
    }
    // Both outcomes must have occurred; otherwise the mutants were all too harsh or all too mild
    // to show anything.
    EXPECT_GT(failed, 0u);
    EXPECT_GT(read, 0u);
}

} // namespace
