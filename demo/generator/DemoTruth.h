#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::demo {

// How a record's name came about.
enum class Variant {
    Original,        // a subject's first record
    Case,            // upper, lower or title case
    Diacritics,      // typed without č, š, ž (or an old code page's loss)
    Spacing,         // blanks doubled, added at the ends, a no-break space
    Punctuation,     // commas and dashes added or dropped
    LegalFormSpelling, // "d. o. o.", "DOO", "s.p" ...
    WordOrder,       // surname before first name
    Typo,            // one letter deleted, doubled or replaced
    // A subject of its own whose name is close to an earlier one's: the
    // pairs a match must keep apart.
    OtherLegalForm,  // the same name under another legal form
    ShortName,       // a short name one letter from another short name
    Different,       // a name sharing words with another, not the same subject
    NoName,          // empty or null
};

std::string_view variantName(Variant variant);

// One record of a demo table with the truth about it: the subject it
// belongs to (records of one subject are the same subject written
// differently) and how its name came about.
struct TruthRecord {
    std::optional<std::string> name;
    std::size_t subject = 0;
    Variant variant = Variant::Original;
};

// A demo SUBJEKT table of `rows` records whose truth is known: about six
// records in ten bring a new subject, three are variants of an earlier
// subject's name (every kind above in equal parts), one is a name that
// must stay apart from an earlier one or an empty name. A variant always
// comes after its subject's first record. The same seed gives the same
// table. The window's demo installation does not use this.
std::vector<TruthRecord> demoSubjectsWithTruth(unsigned seed, std::size_t rows);

} // namespace kontrola::demo
