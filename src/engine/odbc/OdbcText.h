#pragma once
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>

namespace kontrola::engine {

// Text as the wide ODBC calls take it: UTF-16 in SQLWCHAR units.
using OdbcWideText = std::basic_string<SQLWCHAR>;

OdbcWideText toOdbcWide(std::string_view utf8);
std::string fromOdbcWide(const SQLWCHAR* text, std::size_t length);
inline std::string fromOdbcWide(const OdbcWideText& text) { return fromOdbcWide(text.data(), text.size()); }

} // namespace kontrola::engine
