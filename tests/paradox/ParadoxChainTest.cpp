// The records a table's block chain yields must be the records its header
// counts: a cut or overlong chain, or a block claiming more records than it
// holds, fails naming the file and both counts, after the records read so
// far. Tables Paradox itself leaves behind (deleted records, partly filled
// or empty blocks, blocks out of file order) read whole.
#include "engine/Error.h"
#include "engine/paradox/ParadoxDriver.h"
#include "paradoxwriter/ParadoxWriter.h"
#include "paradoxwriter/TablePatch.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kontrola;
using namespace kontrola::paradoxwriter;
using kontrola::testing::TempDir;

namespace {

// 20 records over four 1 KiB blocks of 6, 6, 6 and 2 (84-byte records; 12 would fit).
ParadoxWriter subjekt()
{
    // A record is 4 + 60 + 20 = 84 bytes. The limit of six leaves room in each block, so a count
    // patched upwards can still point inside it.
    ParadoxWriter w({.version = 12, .blockSizeKiB = 1, .maxRecordsPerBlock = 6, .tableName = "SUBJEKT.DB"});
    w.addField("Sifra", 'I');
    w.addField("Naziv", 'A', 60);
    w.addField("Kraj", 'A', 20);
    // The number is part of the name, so a name tells where its record was stored: record i is in
    // block i / 6 + 1, for example Subjekt12 in block 3.
    for (int i = 0; i < 20; ++i)
        w.addRecord({std::to_string(i), "Subjekt" + std::to_string(i), "Kranj"});
    return w;
}

// Both ends of a range are included and the order is kept: {{0, 1}, {3, 19}} gives 19 names,
// leaving out Subjekt2.
std::vector<std::string> names(std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<std::string> out;
    for (const auto& [from, to] : ranges)
        for (int i = from; i <= to; ++i)
            out.push_back("Subjekt" + std::to_string(i));
    return out;
}

// A null function is skipped. The error is given without the prefix naming the file, which the
// test adds.
struct ChainCase {
    const char* what;
    std::function<void(WriterFaults&)> fault;      // while writing
    std::function<void(const std::filesystem::path&)> patch; // afterwards
    std::vector<std::string> records;              // read before the end or the error
    std::string error;                             // "" for a sound table
};

// Too many records are noticed on entering a block, before any of its records is delivered; too
// few only when the chain ends. That is why the expected records stop at a block boundary in the
// first case and run to the end of the chain in the second.
TEST(ParadoxChain, RecordsOfTheChainMustBeTheHeadersCount)
{
    // Blocks count from 1 and records within a block from 0, so deleteRecord(f, 1, 2) removes
    // Subjekt2. Skipping block 2 leaves 6 + 6 + 2 = 14 records. With a header count of 15, blocks
    // 1 and 2 give 12 and block 3 would make 18, so only 12 are read. Block 4 claiming 5 makes 18
    // + 5 = 23. Block 2 claiming 13 puts the last record at 12 * 84 = 1008, where 84 bytes no
    // longer fit.
    const std::vector<ChainCase> cases = {
        {"sound", nullptr, nullptr, names({{0, 19}}), ""},
        {"a record deleted by Paradox", nullptr, [](const auto& f) { deleteRecord(f, 1, 2); },
            names({{0, 1}, {3, 19}}), ""},
        {"the last block's records deleted but one", nullptr, [](const auto& f) { deleteRecord(f, 4, 0); },
            names({{0, 17}, {19, 19}}), ""},
        {"blocks stored in reverse file order", [](WriterFaults& w) { w.reverseBlocks = true; }, nullptr,
            names({{0, 19}}), ""},
        {"an empty block in the chain", [](WriterFaults& w) { w.emptyBlockInChain = true; }, nullptr,
            names({{0, 19}}), ""},
        {"the first block's next pointer zeroed", nullptr, [](const auto& f) { patchNextBlock(f, 1, 0); },
            names({{0, 5}}), "the header says 20 records but the block chain ends after 6 (at block 1)"},
        {"a middle block's next pointer zeroed", nullptr, [](const auto& f) { patchNextBlock(f, 2, 0); },
            names({{0, 11}}), "the header says 20 records but the block chain ends after 12 (at block 2)"},
        {"a chain that skips a block", nullptr, [](const auto& f) { patchNextBlock(f, 1, 3); },
            names({{0, 5}, {12, 19}}), "the header says 20 records but the block chain ends after 14 (at block 4)"},
        {"no first block", [](WriterFaults& w) { w.firstBlock = 0; }, nullptr, {},
            "the header says 20 records but the block chain ends after 0 (it has no block)"},
        {"a header count above the chain's", nullptr, [](const auto& f) { patchRecordCount(f, 25); },
            names({{0, 19}}), "the header says 25 records but the block chain ends after 20 (at block 4)"},
        {"a header count below the chain's", nullptr, [](const auto& f) { patchRecordCount(f, 15); },
            names({{0, 11}}), "the header says 15 records but the block chain holds at least 18 (by block 3)"},
        {"a header count of 0", nullptr, [](const auto& f) { patchRecordCount(f, 0); }, {},
            "the header says 0 records but the block chain holds at least 6 (by block 1)"},
        {"a block claiming more records than it has", nullptr, [](const auto& f) { patchBlockRecords(f, 4, 5); },
            names({{0, 17}}), "the header says 20 records but the block chain holds at least 23 (by block 4)"},
        {"a block claiming fewer records than it has", nullptr, [](const auto& f) { patchBlockRecords(f, 1, 3); },
            names({{0, 2}, {6, 19}}), "the header says 20 records but the block chain ends after 17 (at block 4)"},
        {"a block claiming more records than fit", nullptr, [](const auto& f) { patchBlockRecords(f, 2, 13); },
            names({{0, 5}}), "record offset 1008 is past the end of block 2 (1024 bytes): 13 records where at most 12 fit"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto file = dir / "SUBJEKT.DB";
        // Each case writes its own table: faults first, then the file, then patches to the file on
        // disk.
        ParadoxWriter w = subjekt();
        if (c.fault)
            c.fault(w.faults());
        w.write(file);
        if (c.patch)
            c.patch(file);

        // Declared outside the try block so that the records delivered before an error are still
        // there to compare.
        std::vector<std::string> read;
        std::string error;
        try {
            // Opening is inside the try block too, so an error raised before the first record is
            // caught the same way.
            auto cursor = engine::openParadoxTable(file, {});
            for (; !cursor->eof(); cursor->next())
                read.emplace_back(cursor->text(1));
        } catch (const engine::Error& e) {
            error = e.what();
        }
        EXPECT_EQ(read, c.records);
        // The whole text is compared, not a part of it, so the file name and both counts must be
        // exact.
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(error, "Paradox table " + file.string() + ": " + c.error);
    }
}

} // namespace
