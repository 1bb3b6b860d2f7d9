#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace kontrola::check::match {

// A legal form as registers write it: its one spelling in a fingerprint key
// and its letters, which every spelling has in this order whatever the
// blanks, dots and case ("d. o. o.", "D.O.O.", "doo").
struct LegalForm {
    std::string_view key;
    std::string_view letters;
    // Whether the letters written as one plain word are the form too. Off
    // where that word is a common word of its own ("zoo").
    bool plainWord;
};

// The most letters a legal form has: a longer word is never one, nor starts one.
inline constexpr std::size_t legalFormMostLetters = 4;

// Every legal form the fingerprint knows: the Slovene and neighbouring
// registers' forms and the common foreign ones, longest letters first so
// "k.d.d." is read before "k.d.".
std::span<const LegalForm> legalForms();

} // namespace kontrola::check::match
