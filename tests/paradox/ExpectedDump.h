#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kontrola::testing {

// One JSON value of a dump line.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text; // strings (UTF-8) and the number as written
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    const JsonValue& at(const std::string& key) const;
};

JsonValue parseJson(const std::string& text);

// A field as line 2 of a dump shows it: the name (UTF-8 of the Latin-1 view
// of its bytes), the type letter and the size ("" when the type has none).
struct DumpField {
    std::string latin1Name;
    char type = '?';
    std::string size;
};

// The independent dump of a sample table under expected/.
struct ExpectedDump {
    JsonValue header;
    std::vector<DumpField> fields;
    std::vector<JsonValue> records;

    static ExpectedDump load(const std::filesystem::path& file);
};

} // namespace kontrola::testing
