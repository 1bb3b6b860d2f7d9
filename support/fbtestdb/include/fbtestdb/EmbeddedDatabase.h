#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::fbtestdb {

// One row's values, in the order of the statement's parameters; nullopt is NULL.
using Row = std::vector<std::optional<std::string>>;

// A Firebird database file opened with the embedded engine (no server, no
// password check), for making test data. Text goes in as UTF-8. A database of
// character set NONE gets Windows-1250 bytes instead, as old Windows clients
// wrote them. Failures throw std::runtime_error with Firebird's own text.
class EmbeddedDatabase {
public:
    // Makes a new file; `characterSet` is the default character set of its
    // columns ("UTF8", "WIN1250", "NONE", ...). The file must not exist yet.
    // SQL dialect 1 makes a database as old InterBase versions did (no quoted
    // names, DATE holds a timestamp); its statements are run in dialect 1.
    static EmbeddedDatabase create(const std::filesystem::path& file,
                                   const std::string& characterSet = "UTF8",
                                   int pageSize = 16384, int sqlDialect = 3);
    // Opens an existing file made by create().
    static EmbeddedDatabase open(const std::filesystem::path& file);

    EmbeddedDatabase(EmbeddedDatabase&&) noexcept;
    EmbeddedDatabase& operator=(EmbeddedDatabase&&) noexcept;
    ~EmbeddedDatabase();

    // Runs one SQL statement (DDL or DML) in a transaction of its own.
    void execute(std::string_view sql);

    // Runs the parameterised statement `sql` once per row, all rows in one
    // transaction; every parameter is passed as text and the engine converts
    // it to the column's type. `rowAt(i)` gives row i of `count`.
    void insertRows(std::string_view sql, std::size_t count,
                    const std::function<Row(std::size_t)>& rowAt);

    // The character set given at create(), upper case.
    const std::string& characterSet() const;
    // The database's SQL dialect, 1 or 3.
    int sqlDialect() const;

    // Detaches; the file can then be opened by a server. Also done by the destructor.
    void close();

    struct State; // the attachment; defined in the source only

private:
    explicit EmbeddedDatabase(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace kontrola::fbtestdb
