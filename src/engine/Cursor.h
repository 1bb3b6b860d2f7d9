#pragma once
#include "engine/FieldInfo.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::engine {

// A read-only cursor over one table, as a driver delivers it. It stands on
// the first record after opening (or at the end when there is none).
class Cursor {
public:
    virtual ~Cursor() = default;
    // The columns this cursor delivers, in order.
    virtual const std::vector<FieldInfo>& fields() const = 0;
    virtual bool eof() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    // Column `column` of the current record as UTF-8 text; null reads empty.
    // Valid until the cursor moves or closes. Not to be called at the end.
    virtual std::string_view text(std::size_t column) = 0;
    // The same text appended to `out`; a driver that decodes may write it
    // there at once.
    virtual void appendText(std::size_t column, std::string& out) { out.append(text(column)); }
    // Where the table's primary key stands in fields(), in key order; empty
    // when the table has none or the request did not ask for it.
    virtual const std::vector<std::size_t>& keyColumns() const
    {
        static const std::vector<std::size_t> none;
        return none;
    }
};

} // namespace kontrola::engine
