#pragma once
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>

namespace kontrola::engine {

// One ODBC handle (environment, connection or statement), freed with its owner.
class OdbcHandle {
public:
    // Allocates a handle of `type` under `parent` (SQL_NULL_HANDLE for an environment).
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle();
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }

    // The driver's diagnostic messages on this handle, one per line,
    // repeated messages once.
    std::string diagnostics() const;

    // Throws Error with the diagnostics when `rc` is a failure. `hidden` (the
    // password) is blanked out of the text should a driver echo it.
    void check(SQLRETURN rc, const std::string& hidden = {}) const;
    // The text check() throws: the diagnostics, `hidden` blanked out.
    std::string failure(const std::string& hidden = {}) const;
    // Whether a diagnostic record's SQLSTATE starts with `prefix` ("HYT" for a timeout).
    bool hasState(std::string_view prefix) const;

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

} // namespace kontrola::engine
