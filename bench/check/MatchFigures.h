#pragma once
#include <cstddef>
#include <string>

namespace kontrola::checkbench {

// The near-duplicate match modes: precision and recall of each against the
// demo generator's truth on `qualityRows` records, and each mode's whole
// check beside exact mode's on the aliases BenchFb / BenchPdx (`rows`) and
// BenchFbSmall / BenchPdxSmall (`rows` / 10). Prints figures.
// Each whole check runs in a process of its own (this program started
// again with --match-run), so its peak memory is its own. Without
// `withSpeed`, the quality figures alone.
void printMatchFigures(std::size_t rows, std::size_t qualityRows, bool withSpeed = true);

// Each mode's whole check beside exact mode's on `alias` (`rows`) and
// `alias`Small (`rows` / 10), each in a process of its own, as
// printMatchFigures measures BenchPdx.
void printMatchSpeed(const char* what, const std::string& alias, std::size_t rows);

// The child's part: one whole check of `alias` in `mode` (exact,
// fingerprint, similar; similar within `distance`); prints
// "SECONDS LINES PEAK_MB".
int matchRun(const std::string& alias, const std::string& mode, int distance = 1);

} // namespace kontrola::checkbench
