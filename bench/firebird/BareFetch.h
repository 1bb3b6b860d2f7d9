#pragma once
#include <cstddef>
#include <string>

namespace kontrola::fbbench {

// Rows read by the plainest loop over Firebird's object interface (attach,
// read-only transaction, one prepared SELECT, fetchNext): the floor any
// driver stands on.
std::size_t bareFetch(const std::string& database, const std::string& column, const std::string& table);

} // namespace kontrola::fbbench
