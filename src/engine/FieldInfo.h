#pragma once
#include <string>
#include <string_view>

namespace kontrola::engine {

enum class FieldType {
    String, SmallInt, Integer, AutoInc, Float, Money, BCD, Date, Time, Timestamp,
    Boolean, Memo, FormattedMemo, Blob, Graphic, OLE, Bytes, Other
};

// The stable name of a type, as field-binding errors show it.
std::string_view fieldTypeName(FieldType type);

struct FieldInfo {
    std::string name;  // UTF-8
    FieldType type = FieldType::Other;
    int size = 0;      // characters for String; the type's own size otherwise
};

} // namespace kontrola::engine
