/*
 * Builds a Paradox table in memory and writes it to disk. addField() fixes the record layout,
 * addRecord() encodes each record into that layout at once, and bytes() joins the header and a
 * chain of fixed-size blocks. The size methods compute their results from the fields and the
 * configuration on each call, so they change as fields are added. Settings made through faults()
 * are read when bytes() runs and do not touch the stored records.
 */
#include "paradoxwriter/ParadoxWriter.h"

#include "FieldEncoder.h"
#include "TextEncoder.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <stdexcept>

namespace kontrola::paradoxwriter {

namespace {

constexpr char fieldTypeCode(char type)
{
    switch (type) {
    case 'A': return 0x01;
    case 'D': return 0x02;
    case 'S': return 0x03;
    case 'I': return 0x04;
    case '$': return 0x05;
    case 'N': return 0x06;
    case 'L': return 0x09;
    case 'M': return 0x0C;
    case 'B': return 0x0D;
    case 'F': return 0x0E;
    case 'O': return 0x0F;
    case 'G': return 0x10;
    case 'T': return 0x14;
    case '@': return 0x15;
    case '+': return 0x16;
    case '#': return 0x17;
    case 'Y': return 0x18;
    default: return 0;
    }
}

// Bytes in the record of the fixed-size types; 0 for the sized ones.
constexpr int fixedWidth(char type)
{
    switch (type) {
    case 'S': return 2;
    case 'D': case 'I': case 'T': case '+': return 4;
    case 'N': case '$': case '@': return 8;
    case 'L': return 1;
    case '#': return 17;
    default: return 0;
    }
}

// Little-endian, unlike the numbers inside a record. The buffer must already reach to at + 1, and
// bits above the lowest 16 are dropped.
void put16(std::vector<unsigned char>& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

const char* const kSortOrderId = "ascii";

} // namespace

ParadoxWriter::ParadoxWriter(WriterConfig config) : config_(std::move(config))
{
    if (config_.version < 3 || config_.version > 12)
        throw std::invalid_argument("version byte must be 3..12");
    if (config_.blockSizeKiB < 1 || config_.blockSizeKiB > 32)
        throw std::invalid_argument("block size must be 1..32 KiB");
    TextEncoder check(config_.codePage);
}

void ParadoxWriter::addField(std::string name, char type, int size)
{
    if (fieldTypeCode(type) == 0)
        throw std::invalid_argument(std::string("unknown field type ") + type);
    // Stored records are already encoded for the present fields, so a later field would leave them
    // too short.
    if (!records_.empty())
        throw std::invalid_argument("fields must be added before records");
    int width = fixedWidth(type);
    int sizeByte = width;
    if (type == '#') {
        if (size < 0 || size > 32)
            throw std::invalid_argument("BCD decimals must be 0..32");
        // For BCD the header's size byte carries the decimals, while the record width stays 17.
        sizeByte = size;
    } else if (width == 0) {
        const bool blob = type == 'M' || type == 'F' || type == 'B' || type == 'G' || type == 'O';
        if (size < (blob ? 10 : 1) || size > (blob ? 250 : 255))
            throw std::invalid_argument("bad size for field " + name);
        width = sizeByte = size;
    }
    fields_.push_back({std::move(name), type, sizeByte, width});
    // recordSize() sums fields_, so the new field has to be in the list first. The 6 bytes are the
    // block's own header, which leaves 2042 for records in a 2 KiB block. bytes() depends on at
    // least one record fitting, or its loop over the records would not advance.
    if (recordSize() > blockSize() - 6)
        throw std::invalid_argument("record does not fit in a block");
}

void ParadoxWriter::addRecord(const std::vector<std::optional<std::string>>& values)
{
    if (values.size() != fields_.size())
        throw std::invalid_argument("a record needs one value per field");
    const TextEncoder text(config_.codePage);
    const FieldEncoder encoder(text);
    // Zero-filled, so a null field needs no writing, only the step of `at` past its width. If
    // encode() throws, the record is not added.
    std::vector<unsigned char> record(recordSize(), 0);
    std::size_t at = 0;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Field& f = fields_[i];
        if (values[i] && !values[i]->empty())
            encoder.encode(f.type, f.size, f.width, *values[i], record.data() + at);
        at += static_cast<std::size_t>(f.width);
    }
    records_.push_back(std::move(record));
}

std::size_t ParadoxWriter::recordSize() const
{
    return std::accumulate(fields_.begin(), fields_.end(), std::size_t{0},
                           [](std::size_t sum, const Field& f) { return sum + static_cast<std::size_t>(f.width); });
}

std::size_t ParadoxWriter::blockSize() const
{
    return static_cast<std::size_t>(config_.blockSizeKiB) * 1024;
}

// Must add up what headerBytes() writes, part by part, or that method would run past its buffer.
// For version 12 with the fields Naziv and Sifra: 120 fixed bytes, 2 * 6 + 4 = 16, 261 for the
// table name, 12 for the field names with their zero bytes, 4 for the field numbers and 6 for
// "ascii" with its zero byte, 419 in all.
std::size_t ParadoxWriter::headerContentSize() const
{
    const bool v4 = config_.version >= 5;
    std::size_t size = v4 ? 0x78 : 0x58;
    size += fields_.size() * (2 + 4) + 4;
    size += config_.version >= 12 ? 261 : 79;
    const TextEncoder text(config_.codePage);
    for (const Field& f : fields_)
        size += text.encode(f.name).size() + 1;
    if (v4)
        size += fields_.size() * 2 + std::char_traits<char>::length(kSortOrderId) + 1;
    return size;
}

std::size_t ParadoxWriter::headerSize() const
{
    const std::size_t content = headerContentSize();
    if (config_.headerSize < 0)
        return content;
    if (config_.headerSize != 0) {
        if (static_cast<std::size_t>(config_.headerSize) < content)
            throw std::invalid_argument("header size too small for the fields");
        return static_cast<std::size_t>(config_.headerSize);
    }
    // Rounds up to a multiple of 2048: 419 gives 2048, 2049 gives 4096.
    return (content + 2047) / 2048 * 2048;
}

// Counts by position in the file, not in the chain. With a 2048-byte header and 2 KiB blocks,
// block 2 starts at 4096.
std::size_t ParadoxWriter::blockOffset(int block) const
{
    return headerSize() + static_cast<std::size_t>(block - 1) * blockSize();
}

// Fills in what follows from the fields, the configuration and the number of records; the block
// counts and chain ends stay zero until bytes() sets them. After the fixed part, `at` walks
// through the variable parts, so the order of those steps is the order on disk.
std::vector<unsigned char> ParadoxWriter::headerBytes() const
{
    if (fields_.empty())
        throw std::invalid_argument("a table needs at least one field");
    const bool v4 = config_.version >= 5;
    const TextEncoder text(config_.codePage);
    std::vector<unsigned char> h(headerSize(), 0);
    put16(h, 0x00, static_cast<unsigned>(recordSize()));
    put16(h, 0x02, static_cast<unsigned>(h.size()));
    h[0x04] = config_.keyed ? 0 : 2;
    h[0x05] = static_cast<unsigned char>(config_.blockSizeKiB);
    put32(h, 0x06, static_cast<std::uint32_t>(records_.size()));
    put16(h, 0x21, static_cast<unsigned>(fields_.size()));
    put16(h, 0x23, config_.keyed ? static_cast<unsigned>(config_.keyFields) : 0);
    if (v4)
        put32(h, 0x25, 0xFF00FF00u);
    h[0x38] = 0;
    h[0x39] = static_cast<unsigned char>(config_.version);
    put16(h, 0x3E, 0x0F1F);
    h[0x56] = 0x20;
    std::size_t at = 0x58;
    if (v4) {
        put16(h, 0x58, 0x0100u | static_cast<unsigned>(config_.version));
        put16(h, 0x5A, 0x0100u | static_cast<unsigned>(config_.version));
        put16(h, 0x64, static_cast<unsigned>(fields_.size() + 1));
        put16(h, 0x6A, static_cast<unsigned>(config_.codePage));
        at = 0x78;
    }
    for (const Field& f : fields_) {
        h[at++] = static_cast<unsigned char>(fieldTypeCode(f.type));
        h[at++] = static_cast<unsigned char>(f.size);
    }
    at += 4 + fields_.size() * 4; // run-time pointers, zero on disk
    const std::string tableName = text.encode(config_.tableName);
    const std::size_t tableNameSpace = config_.version >= 12 ? 261 : 79;
    // Cut to one less than the space, so that a zero byte from the initial fill ends the name.
    std::copy_n(tableName.begin(), std::min(tableName.size(), tableNameSpace - 1), h.begin() + static_cast<long>(at));
    at += tableNameSpace;
    for (const Field& f : fields_) {
        const std::string name = text.encode(f.name);
        std::copy(name.begin(), name.end(), h.begin() + static_cast<long>(at));
        at += name.size() + 1;
    }
    if (v4) {
        for (std::size_t i = 0; i < fields_.size(); ++i, at += 2)
            put16(h, at, static_cast<unsigned>(i + 1));
        for (const char* c = kSortOrderId; *c; ++c)
            h[at++] = static_cast<unsigned char>(*c);
    }
    return h;
}

std::vector<unsigned char> ParadoxWriter::bytes() const
{
    std::vector<unsigned char> out = headerBytes();
    const std::size_t rs = recordSize();
    // headerBytes() has already thrown if there are no fields, so rs is not 0 here.
    std::size_t perBlock = (blockSize() - 6) / rs;
    if (config_.maxRecordsPerBlock > 0)
        perBlock = std::min(perBlock, static_cast<std::size_t>(config_.maxRecordsPerBlock));

    // Blocks in chain order: each a list of record indexes (empty = an empty block).
    std::vector<std::pair<std::size_t, std::size_t>> chain;
    // Each entry is a half-open range: five records at two per block give (0,2), (2,4), (4,5).
    for (std::size_t i = 0; i < records_.size(); i += perBlock)
        chain.emplace_back(i, std::min(records_.size(), i + perBlock));
    // Inserted before the blocks are counted, so the extra one gets its own number and space in
    // the file.
    if (faults_.emptyBlockInChain && !chain.empty())
        chain.insert(chain.begin() + 1, {0, 0});
    if (chain.size() > 0xFFFF)
        throw std::invalid_argument("too many blocks for a Paradox table");

    // Block number (1-based) of the chain's n-th block.
    const std::size_t n = chain.size();
    // With three blocks, reversed storage turns the chain positions 0, 1, 2 into block numbers 3,
    // 2, 1.
    auto blockNumber = [&](std::size_t pos) {
        return faults_.reverseBlocks ? n - pos : pos + 1;
    };
    put16(out, 0x0A, static_cast<unsigned>(n));
    put16(out, 0x0C, static_cast<unsigned>(n));
    put16(out, 0x0E, n ? static_cast<unsigned>(blockNumber(0)) : 0);
    put16(out, 0x10, n ? static_cast<unsigned>(blockNumber(n - 1)) : 0);
    if (config_.version >= 5)
        put16(out, 0x3A, static_cast<unsigned>(n));

    const std::size_t dataStart = out.size();
    out.resize(dataStart + n * blockSize(), 0);
    for (std::size_t pos = 0; pos < n; ++pos) {
        const std::size_t at = dataStart + (blockNumber(pos) - 1) * blockSize();
        std::size_t next = pos + 1 < n ? blockNumber(pos + 1) : 0;
        if (faults_.loopChain && pos + 1 == n)
            next = blockNumber(0);
        put16(out, at, static_cast<unsigned>(next));
        put16(out, at + 2, pos ? static_cast<unsigned>(blockNumber(pos - 1)) : 0);
        const auto [from, to] = chain[pos];
        // The offset of the last record, not a count: three 64-byte records give 128, one gives 0,
        // and an empty block gives -64, stored as FFC0. The casts to a signed type let the empty
        // case go negative.
        const long lastOffset = (static_cast<long>(to) - static_cast<long>(from) - 1) * static_cast<long>(rs);
        put16(out, at + 4, static_cast<unsigned>(lastOffset) & 0xFFFF);
        for (std::size_t r = from; r < to; ++r)
            std::copy(records_[r].begin(), records_[r].end(), out.begin() + static_cast<long>(at + 6 + (r - from) * rs));
    }

    // Applied over the finished bytes, so the data keeps its real place and only the stated
    // numbers change. In a table of one block, firstBlockNext therefore wins over loopChain.
    if (faults_.headerSize) put16(out, 0x02, *faults_.headerSize);
    if (faults_.recordSize) put16(out, 0x00, *faults_.recordSize);
    if (faults_.fieldCount) put16(out, 0x21, *faults_.fieldCount);
    if (faults_.firstBlock) put16(out, 0x0E, *faults_.firstBlock);
    if (n && faults_.firstBlockNext)
        put16(out, dataStart + (blockNumber(0) - 1) * blockSize(), *faults_.firstBlockNext);
    if (n && faults_.firstBlockLastOffset)
        put16(out, dataStart + (blockNumber(0) - 1) * blockSize() + 4,
              static_cast<std::uint16_t>(*faults_.firstBlockLastOffset));
    // Comes after the patches because they index the full-size buffer; a length beyond the end
    // changes nothing.
    if (faults_.truncateTo && *faults_.truncateTo < out.size())
        out.resize(*faults_.truncateTo);
    return out;
}

void ParadoxWriter::write(const std::filesystem::path& path) const
{
    // Built before the file is opened, so a table that bytes() refuses leaves an existing file as
    // it was.
    const std::vector<unsigned char> data = bytes();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    file.close();
    // close() flushes, so a failure to open, write or flush shows in the stream's state by now.
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace kontrola::paradoxwriter
