#pragma once

namespace kontrola::cli {

inline constexpr int exitNoRepeats = 0;
inline constexpr int exitRepeatsFound = 1;
// A failure, or a bad command line.
inline constexpr int exitFailure = 2;

} // namespace kontrola::cli
