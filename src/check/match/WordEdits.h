#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kontrola::check::match {

// How similar mode counts edits: on words, never across them, and only on
// words that may be misspelt.

// Which words may be misspelt: a word changed by one edit must be, in the
// longer of its two spellings, `minimumLength` characters long, and each
// further edit needs `longerPerEdit` characters more.
struct WordRule {
    std::size_t minimumLength;
    std::size_t longerPerEdit;
};

// Whether an edit may fall on a word of a fingerprint: a word of at least
// one character less than the rule's length (the shorter spelling of a
// word misspelt) that is no number (a digit in it, or a Roman numeral:
// "xviii"). Numbers and short words are what tell subjects apart
// ("I. gimnazija" / "II. gimnazija", "Občina Dobje" / "Gorje").
// A word of fewer bytes than that has fewer characters too, so most words
// are judged by their size alone (a similar check judges every word of
// every fingerprint); editableLongWord judges the rest.
bool editableLongWord(std::string_view word, const WordRule& rule);
inline bool editableWord(std::string_view word, const WordRule& rule)
{
    return word.size() + 1 >= rule.minimumLength && editableLongWord(word, rule);
}

// A fingerprint's words (sorted, a blank between each) apart: `editable`
// gets the words an edit may fall on, a blank between each, and `fixed`
// the others and then the legal forms, which must be equal.
void splitForEdits(std::string_view words, std::string_view forms, const WordRule& rule, std::string& editable,
    std::string& fixed);
// The same appended to `out` in one piece, `editable` and then `fixed`;
// returns the size of `editable`.
std::size_t appendForEdits(std::string_view words, std::string_view forms, const WordRule& rule, std::string& out);
// What appendForEdits writes after the editable words: the fixed words, a
// blank between each, then a separator no word holds and the legal forms.
void appendFixedForEdits(std::span<const std::string_view> fixedWords, std::string_view forms, std::string& out);

// A word of one fingerprint and the word of another it is taken to be misspelt as.
struct ChangedWord {
    std::string_view one, other;
};

// The edits between two fingerprints' editable words (as splitForEdits
// gives them) counted word by word: the words one has and the other has
// not pair up, as many on each side and two at most, each pair a word
// misspelt as the rule allows, and the edits of the pairs add up. `limit` + 1 when over the
// limit, when the two have the same words, or when a word is missing or
// added; else `changed` gets the pairs (up to two; the rest left as they
// were).
int wordEdits(std::string_view a, std::string_view b, int limit, const WordRule& rule, ChangedWord* changed);

} // namespace kontrola::check::match
