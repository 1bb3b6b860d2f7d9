#pragma once
#include <string>

namespace kontrola::engine {

class CodePageDecoder;
struct ParadoxField;

// Appends the value of `field` stored at `data` (the field's bytes in a
// record) as UTF-8 text; null appends nothing. Alpha is decoded up to its
// zero padding with trailing blanks kept; integers are decimal; dates
// yyyy-mm-dd; times hh:mm:ss[.mmm]; timestamps yyyy-mm-ddThh:mm:ss[.mmm];
// logical True/False; numbers, money and BCD in the shortest exact decimal
// form; memos their inline text; binary values hexadecimal.
void appendParadoxValue(const ParadoxField& field, const unsigned char* data, const CodePageDecoder& decoder,
                        std::string& out);

} // namespace kontrola::engine
