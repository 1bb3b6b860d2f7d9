#pragma once
#include <cstddef>
#include <string>

namespace kontrola::fbtestdb {

// A realistic Slovenian business subject name (UTF-8, with č š ž), such as
// "Mizarstvo Janez Kovačič s.p., Kranj". Different i give different names;
// the same i always gives the same name.
std::string sampleSubjectName(std::size_t i);

} // namespace kontrola::fbtestdb
