#pragma once
#include "engine/FieldInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kontrola::engine {

class ParadoxSource;

// One field as the table header declares it.
struct ParadoxField {
    std::string rawName;     // bytes of the table's code page
    unsigned char typeCode = 0;
    unsigned char sizeByte = 0; // the header's size (BCD: digits after the point)
    FieldType type = FieldType::Other;
    std::size_t offset = 0;  // in the record
    std::size_t width = 0;   // bytes in the record
};

// The parts of a .DB header the reader needs, checked against the file so
// that reading records can never leave it.
class ParadoxHeader {
public:
    // Error naming the file and the fault for anything that is not a sound table.
    static ParadoxHeader read(const ParadoxSource& source);

    int version = 0;            // the version byte, 3..12
    int fileType = 0;           // 0 keyed, 2 unkeyed
    int keyFields = 0;          // of a keyed table: its first keyFields fields are the primary key
    std::size_t headerSize = 0;
    std::size_t recordSize = 0;
    std::size_t blockSize = 0;
    std::uint32_t firstBlock = 0; // 0 when the table has no data blocks
    std::uint32_t recordCount = 0; // as the header states it
    std::uint32_t blocksInFile = 0; // whole blocks after the header
    int codePage = 0;           // 0 when the header names none
    std::vector<ParadoxField> fields;
};

} // namespace kontrola::engine
