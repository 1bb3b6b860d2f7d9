/*
 * Collects each field's text, record by record, from the cursor's position on, leaving it at eof.
 */
#include "CursorRows.h"

namespace kontrola::testing {

Rows readRows(engine::Cursor& cursor)
{
    Rows rows;
    for (; !cursor.eof(); cursor.next()) {
        auto& row = rows.emplace_back();
        for (std::size_t i = 0; i < cursor.fields().size(); ++i)
            row.emplace_back(cursor.text(i));
    }
    return rows;
}

} // namespace kontrola::testing
