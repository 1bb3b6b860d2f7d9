#pragma once
#include "engine/Cursor.h"
#include "engine/odbc/OdbcHandle.h"
#include "engine/odbc/OdbcTarget.h"
#include "engine/odbc/OdbcText.h"

#include <memory>
#include <string>
#include <vector>

namespace kontrola::engine {

// A forward-only, read-only cursor over a prepared SELECT. Moving to the
// first record runs the statement again. Each fetched record's columns are
// read at once, so they can be asked for in any order and as often as wanted.
class OdbcCursor : public Cursor {
public:
    // `statement` is prepared; `fields` describe its result columns. A
    // failure names `target` and `table`.
    OdbcCursor(std::unique_ptr<OdbcHandle> statement, std::vector<FieldInfo> fields, OdbcTarget target,
        std::string table);

    const std::vector<FieldInfo>& fields() const override { return fields_; }
    bool eof() const override { return eof_; }
    void first() override;
    void next() override;
    std::string_view text(std::size_t column) override;

private:
    void fetch();
    void readColumn(SQLUSMALLINT column, std::string& into);
    void check(SQLRETURN rc) const;

    std::unique_ptr<OdbcHandle> statement_;
    std::vector<FieldInfo> fields_;
    OdbcTarget target_;
    std::string table_;
    std::vector<std::string> row_;
    OdbcWideText wide_;
    bool open_ = false;
    bool eof_ = true;
};

} // namespace kontrola::engine
