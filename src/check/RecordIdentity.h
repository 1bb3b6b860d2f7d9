#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kontrola::check {

// One column of a table's primary key and its value in one record, as text.
struct KeyValue {
    std::string column;
    std::string value;
};

// Which record a name came from, so a repeat can be acted on: the record's
// position in the table as read (1-based) and the values of the table's
// primary key in key order (empty when the table has none).
struct RecordIdentity {
    std::uint64_t position = 0;
    std::vector<KeyValue> key;
};

} // namespace kontrola::check
