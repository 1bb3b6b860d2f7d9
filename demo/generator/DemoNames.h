#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kontrola::demo {

// The Naziv values of one demo company's SUBJEKT, in table order: about
// `distinct` different Slovenian company names, then mixed in among them
// repeats in other case (which the check reports), near misses that differ
// by a diacritic or a blank (which it must not report), empty names and
// nulls. `seed` makes each company's list its own; the same seed always
// gives the same list.
std::vector<std::optional<std::string>> demoSubjectNames(unsigned seed, std::size_t distinct);

} // namespace kontrola::demo
