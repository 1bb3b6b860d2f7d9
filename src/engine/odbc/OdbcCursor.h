#pragma once
#include "engine/Cursor.h"
#include "engine/odbc/OdbcHandle.h"
#include "engine/odbc/OdbcTarget.h"
#include "engine/odbc/OdbcText.h"

#include <memory>
#include <string>
#include <vector>

namespace kontrola::engine {

// A forward-only, read-only cursor over a SELECT, run directly: one request,
// no prepare and no unprepare. Moving to the first record runs it again. Its
// fields are the result's columns as the server describes them. Each fetched
// record's columns are read at once, so they can be asked for in any order
// and as often as wanted.
class OdbcCursor : public Cursor {
public:
    // Runs `sql` on `statement`; with `described` false the result's columns
    // are no fields (a walk of the records only). A failure names `target`
    // and `table`.
    OdbcCursor(std::unique_ptr<OdbcHandle> statement, std::string sql, bool described, OdbcTarget target,
        std::string table);

    const std::vector<FieldInfo>& fields() const override { return fields_; }
    bool eof() const override { return eof_; }
    void first() override;
    void next() override;
    std::string_view text(std::size_t column) override;

private:
    void describe();
    void fetch();
    void readColumn(SQLUSMALLINT column, std::string& into);
    void check(SQLRETURN rc) const;

    std::unique_ptr<OdbcHandle> statement_;
    OdbcWideText sql_;
    std::vector<FieldInfo> fields_;
    OdbcTarget target_;
    std::string table_;
    std::vector<std::string> row_;
    OdbcWideText wide_;
    bool open_ = false;
    bool eof_ = true;
};

} // namespace kontrola::engine
