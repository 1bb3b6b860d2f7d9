#pragma once
#include "engine/Cursor.h"
#include "engine/FieldInfo.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::engine {

class Database;

// A table component: opens a table through its database, or, when it names
// no database and its table name is a path ending ".DB", the Paradox file
// itself. Failures of its fields carry its name: "tbSubj: Field 'Naziv' not found".
class Table {
public:
    explicit Table(std::string componentName);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::string& name() const { return name_; }

    void setDatabase(Database* database);
    void setTableName(std::string tableName);
    const std::string& tableName() const { return tableName_; }

    // A persistent string field: opening checks that the table has it, as a
    // string field of exactly this size.
    void addStringField(std::string fieldName, int size);
    // The columns the owner will read, so a driver may fetch only those;
    // empty means every column.
    void setColumnsRead(std::vector<std::string> columns);
    // Whether opening also reads the table's primary key (keyColumns).
    void setPrimaryKeyRead(bool read) { primaryKeyRead_ = read; }

    void open();
    void close();
    bool active() const { return cursor_ != nullptr; }
    void first();
    void next();
    bool eof() const;

    // The current record's value of a column found by name ignoring case;
    // null reads empty. Valid until the table moves.
    std::string_view fieldText(std::string_view fieldName);
    // The same text appended to `out`, without a copy in between where the
    // driver can.
    void appendFieldText(std::string_view fieldName, std::string& out);

    // The columns the open table delivers.
    const std::vector<FieldInfo>& fields() const;
    // Where the primary key stands in fields(), in key order; empty when
    // the table has none or it was not asked for.
    const std::vector<std::size_t>& keyColumns() const;
    // The current record's value of the column at `index` of fields().
    std::string_view columnText(std::size_t index);

    // Called by a database that goes away before its tables.
    void forgetDatabase();

private:
    struct DeclaredField {
        std::string name;
        int size;
    };

    std::unique_ptr<Cursor> openCursor();
    void bindDeclaredFields();
    std::size_t columnIndex(std::string_view fieldName);
    Cursor& cursor() const;

    std::string name_;
    Database* database_ = nullptr;
    std::string tableName_;
    std::vector<DeclaredField> declared_;
    std::vector<std::string> columnsRead_;
    bool primaryKeyRead_ = false;
    std::unique_ptr<Cursor> cursor_;
    // The last name looked up and its column, so a loop reading one column
    // by name does not search the fields for every record.
    std::string lastName_;
    std::size_t lastIndex_ = 0;
};

} // namespace kontrola::engine
