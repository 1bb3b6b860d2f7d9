#pragma once
#include "engine/Table.h"

#include <string>
#include <string_view>

namespace kontrola::app {

// A persistent string field of a table component: its name and size as the
// window declares them (the table checks both when it opens), and its value
// in the table's current record.
class TStringField {
public:
    TStringField(engine::Table& table, std::string fieldName, int size)
        : table_(table), fieldName_(std::move(fieldName)), size_(size) {}

    const std::string& fieldName() const { return fieldName_; }
    int size() const { return size_; }
    engine::Table& table() const { return table_; }
    std::string_view asString() const { return table_.fieldText(fieldName_); }

private:
    engine::Table& table_;
    std::string fieldName_;
    int size_;
};

} // namespace kontrola::app
