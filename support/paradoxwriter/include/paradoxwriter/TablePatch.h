#pragma once
#include <cstdint>
#include <filesystem>

namespace kontrola::paradoxwriter {

// Changes made to a written table file in place, as a failing disk, a cut
// copy or a careless tool would leave it, or as Paradox itself changes a
// table. Blocks are numbered from 1 in file order. They read the layout
// (header size, record size, block size) from the file itself.

// The record count the header states.
void patchRecordCount(const std::filesystem::path& file, std::uint32_t count);
// The next-block pointer of a block (0 ends the chain).
void patchNextBlock(const std::filesystem::path& file, int block, std::uint16_t next);
// How many records a block claims, through its last-record offset (0: empty);
// the claim may exceed what the block can hold.
void patchBlockRecords(const std::filesystem::path& file, int block, int records);
// Deletes a record the way Paradox does: the records after it in its block
// move up, the block's last-record offset and the header's count go down by one.
void deleteRecord(const std::filesystem::path& file, int block, int index);

} // namespace kontrola::paradoxwriter
