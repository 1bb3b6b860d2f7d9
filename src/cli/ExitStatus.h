#pragma once

namespace kontrola::cli {

inline constexpr int exitNoRepeats = 0;
inline constexpr int exitRepeatsFound = 1;
// The run could not do its job at all: a failure, or a bad command line.
inline constexpr int exitFailure = 2;
// A --keep-going run passed over at least one failing company.
inline constexpr int exitSomeCompaniesFailed = 3;

} // namespace kontrola::cli
