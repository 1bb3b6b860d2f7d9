#include "check/match/LegalForms.h"

#include <array>

namespace kontrola::check::match {

namespace {

// The one list. Keys are lower case with their dots, so no ordinary word of
// a name (which never holds a dot in a key) can equal one.
constexpr std::array<LegalForm, 14> forms = {{
    {"gmbh", "gmbh", true},
    {"d.o.o.", "doo", true},
    {"d.n.o.", "dno", true},
    {"k.d.d.", "kdd", true},
    {"z.o.o.", "zoo", false},
    {"s.r.l.", "srl", true},
    {"ltd", "ltd", true},
    {"llc", "llc", true},
    {"inc", "inc", true},
    {"d.d.", "dd", true},
    {"s.p.", "sp", true},
    {"k.d.", "kd", true},
    {"ag", "ag", true},
    {"s.a.", "sa", true},
}};

constexpr bool fitsMostLetters()
{
    for (const auto& form : forms)
        if (form.letters.size() > legalFormMostLetters)
            return false;
    return true;
}
static_assert(fitsMostLetters(), "legalFormMostLetters is the longest form's letters");

} // namespace

std::span<const LegalForm> legalForms()
{
    return forms;
}

} // namespace kontrola::check::match
