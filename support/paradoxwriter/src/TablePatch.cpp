/*
 * Edits the raw bytes of an existing Paradox table file. Each public function loads the whole
 * file, finds its offsets from header fields, changes the bytes in memory and writes everything
 * back, so a failed bounds check leaves the file untouched. The patch functions change one value
 * and leave related ones alone, while deleteRecord keeps the block and the header count in step.
 */
#include "paradoxwriter/TablePatch.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace kontrola::paradoxwriter {

namespace {

using Bytes = std::vector<unsigned char>;

Bytes load(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

void save(const std::filesystem::path& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::size_t get16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }

void put16(Bytes& b, std::size_t at, std::uint16_t value)
{
    b.at(at) = static_cast<unsigned char>(value & 0xFF);
    b.at(at + 1) = static_cast<unsigned char>(value >> 8);
}

std::size_t recordSize(const Bytes& b) { return get16(b, 0x00); }

// Blocks count from 1 and follow the header. With a header length of 2048 and 2 at 0x05, block 3
// starts at 2048 + 2 * 2 * 1024 = 6144.
std::size_t blockStart(const Bytes& b, int block)
{
    const std::size_t start = get16(b, 0x02) + static_cast<std::size_t>(block - 1) * b.at(0x05) * 1024;
    if (block < 1 || start + 6 > b.size())
        throw std::out_of_range("no block " + std::to_string(block));
    return start;
}

void setRecordCount(Bytes& b, std::uint32_t count)
{
    put16(b, 0x06, static_cast<std::uint16_t>(count & 0xFFFF));
    put16(b, 0x08, static_cast<std::uint16_t>(count >> 16));
}

} // namespace

void patchRecordCount(const std::filesystem::path& file, std::uint32_t count)
{
    Bytes b = load(file);
    setRecordCount(b, count);
    save(file, b);
}

void patchNextBlock(const std::filesystem::path& file, int block, std::uint16_t next)
{
    Bytes b = load(file);
    put16(b, blockStart(b, block), next);
    save(file, b);
}

void patchBlockRecords(const std::filesystem::path& file, int block, int records)
{
    Bytes b = load(file);
    // A block stores the offset of its last record, not a count: 3 records of 84 bytes give 168,
    // and 0 records give -84.
    const long offset = (static_cast<long>(records) - 1) * static_cast<long>(recordSize(b));
    put16(b, blockStart(b, block) + 4, static_cast<std::uint16_t>(static_cast<std::int16_t>(offset)));
    save(file, b);
}

void deleteRecord(const std::filesystem::path& file, int block, int index)
{
    Bytes b = load(file);
    const std::size_t start = blockStart(b, block);
    const std::size_t size = recordSize(b);
    const auto lastOffset = static_cast<std::int16_t>(get16(b, start + 4));
    const int records = lastOffset < 0 ? 0 : lastOffset / static_cast<int>(size) + 1;
    if (index < 0 || index >= records)
        throw std::out_of_range("block " + std::to_string(block) + " has no record " + std::to_string(index));
    const auto first = b.begin() + static_cast<long>(start + 6);
    // Closes the gap by moving later records down one place. The target lies before the source, so
    // a forward copy handles the overlap.
    std::copy(first + static_cast<long>((index + 1) * size), first + static_cast<long>(records * size),
        first + static_cast<long>(index * size));
    put16(b, start + 4, static_cast<std::uint16_t>(static_cast<std::int16_t>(lastOffset - static_cast<int>(size))));
    setRecordCount(b, static_cast<std::uint32_t>(get16(b, 0x06) | (get16(b, 0x08) << 16)) - 1);
    save(file, b);
}

} // namespace kontrola::paradoxwriter
