#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kontrola::paradoxwriter {

// How the table is laid out on disk.
struct WriterConfig {
    int version = 12;        // version byte: 3 (3.0), 4 (3.5), 5..9 (4.x), 10..11 (5.x), 12 (7.x)
    int blockSizeKiB = 2;    // 1..32
    int codePage = 1250;     // stored in the header from 4.x on; 0 stores none; text is encoded with it
                             // (with 1250 when 0)
    bool keyed = false;      // file type 0 (keyed, first field is the key) instead of 2 (no key)
    int keyFields = 1;       // of a keyed table: how many of the first fields form the key
    int headerSize = 0;      // 0: 2048, or the multiple of 2048 that holds the header;
                             // -1: exactly what the header needs (as 3.0 tables of 222 bytes);
                             // else exactly this many bytes (at least what the header needs)
    int maxRecordsPerBlock = 0; // 0: as many as fit; else at most this many per block
    std::string tableName = "resttemp.DB";
};

// Deliberate damage for tests of a reader's error handling. Every value left
// unset leaves the file as a sound table would have it.
struct WriterFaults {
    std::optional<std::uint16_t> headerSize;       // stored header size (data still at the real one)
    std::optional<std::uint16_t> recordSize;       // stored record size
    std::optional<std::uint16_t> fieldCount;       // stored number of fields
    std::optional<std::uint16_t> firstBlock;       // stored first block number
    std::optional<std::uint16_t> firstBlockNext;   // next-block pointer of the first block in the chain
    std::optional<std::int16_t> firstBlockLastOffset; // last-record offset of the first block
    bool reverseBlocks = false;   // blocks stored in reverse file order; the chain still gives record order
    bool emptyBlockInChain = false; // an empty block linked in after the first block
    bool loopChain = false;       // the last block points back to the first one
    std::optional<std::size_t> truncateTo; // the file ends after this many bytes
};

// Writes a Paradox table (.DB) with the given fields and records, for tests
// and demo data; nothing of the .MB, .PX or other files is written.
//
//   ParadoxWriter w({.version = 12, .codePage = 1250});
//   w.addField("Naziv", 'A', 60);
//   w.addField("Sifra", 'I');
//   w.addRecord({"Kovač d.o.o.", "17"});
//   w.addRecord({std::nullopt, "18"});      // null Naziv
//   w.write(dir / "SUBJEKT.DB");
class ParadoxWriter {
public:
    explicit ParadoxWriter(WriterConfig config = {});

    // Field types by their Paradox letter: 'A' alpha (size 1..255), 'S' short,
    // 'I' long, '+' autoincrement, 'N' number, '$' money, 'D' date, 'T' time,
    // '@' timestamp, 'L' logical, '#' BCD (size = digits after the point),
    // 'M' memo, 'F' formatted memo, 'B' blob, 'G' graphic, 'O' OLE (size =
    // inline part + 10, 10..250), 'Y' bytes (size 1..255). The fixed-size types
    // take no size. std::invalid_argument for anything else.
    void addField(std::string name, char type, int size = 0);

    // One record, a value per field as UTF-8 text; std::nullopt (or "") is null.
    // Forms: integers in decimal; N, $ and # decimal with "."; D "yyyy-mm-dd";
    // T "hh:mm:ss[.mmm]"; @ "yyyy-mm-ddThh:mm:ss[.mmm]"; L "True"/"False";
    // M, F the text; B, G, O, Y hexadecimal bytes. Memo text longer than the
    // inline part keeps its start inline and its full length, as if the rest
    // were in the .MB file. std::invalid_argument for a value that does not fit.
    void addRecord(const std::vector<std::optional<std::string>>& values);

    WriterFaults& faults() { return faults_; }

    std::vector<unsigned char> bytes() const;
    void write(const std::filesystem::path& path) const;

    // Where things land in the bytes: the header size actually used, the
    // record size and the file offset of block number `block` (1-based).
    std::size_t headerSize() const;
    std::size_t recordSize() const;
    std::size_t blockSize() const;
    std::size_t blockOffset(int block) const;

private:
    struct Field {
        std::string name;
        char type;
        int size;    // the header's size byte
        int width;   // bytes in the record
    };

    std::vector<unsigned char> headerBytes() const;
    std::size_t headerContentSize() const;

    WriterConfig config_;
    WriterFaults faults_;
    std::vector<Field> fields_;
    std::vector<std::vector<unsigned char>> records_;
};

} // namespace kontrola::paradoxwriter
