/*
 * Splits a fingerprint's words into those an edit may fall on and those that must match, and
 * counts the edits between two fingerprints' editable words. The split keeps the words in the
 * order they came, because wordEdits needs both its inputs sorted. It drops the words both sides
 * share and has pairEdits judge what is left; fixed words and legal forms never reach it. The
 * working vectors are one per thread, so calls on several threads don't disturb each other.
 */
#include "check/match/WordEdits.h"

#include "check/match/EditDistance.h"
#include "check/match/Utf8Text.h"


#include <algorithm>
#include <vector>

namespace kontrola::check::match {

namespace {

// A Roman numeral as written in names (ordinals of schools, regiments,
// districts): thousands, hundreds, tens and ones in their usual forms.
bool romanNumeral(std::string_view word)
{
    std::size_t at = 0;
    const auto part = [&](char one, char five, char ten) {
        // ix / iv / v?i{0,3} for ones, and the same a place up.
        if (at + 1 < word.size() && word[at] == one && (word[at + 1] == ten || word[at + 1] == five)) {
            at += 2;
            return;
        }
        if (at < word.size() && word[at] == five)
            ++at;
        for (int i = 0; i < 3 && at < word.size() && word[at] == one; ++i)
            ++at;
    };
    for (int i = 0; i < 3 && at < word.size() && word[at] == 'm'; ++i)
        ++at;
    // Each part may take nothing, so only the final test rejects a word: "xviii" gives x, then v
    // and iii, and ends at 5 of 5; "iiii" stops at 3 of 4. Only lower-case letters match.
    part('c', 'd', 'm');
    part('x', 'l', 'c');
    part('i', 'v', 'x');
    return !word.empty() && at == word.size();
}

std::u32string decoded(std::string_view text)
{
    std::u32string out;
    decodeUtf8(text, out);
    return out;
}

void splitWords(std::string_view text, std::vector<std::string_view>& words)
{
    // An empty text gives no words, and a blank at the end adds none.
    words.clear();
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        words.push_back(text.substr(0, blank));
        if (blank == std::string_view::npos)
            break;
        text.remove_prefix(blank + 1);
    }
}

// The edits of one misspelt word, `over` when too many for its length.
int pairEdits(std::string_view a, std::string_view b, int limit, const WordRule& rule)
{
    const int over = limit + 1;
    const int edits = boundedEditDistance(decoded(a), decoded(b), limit);
    if (edits > limit)
        return over;
    // Measured in characters of the longer spelling: with a minimum of 5 and 3 more per edit, two
    // edits need 5 + 1 * 3 = 8.
    const std::size_t longer = std::max(characterCount(a), characterCount(b));
    if (longer < rule.minimumLength + static_cast<std::size_t>(edits - 1) * rule.longerPerEdit)
        return over;
    return edits;
}

} // namespace

bool editableLongWord(std::string_view word, const WordRule& rule)
{
    // Counts characters where editableWord counted bytes: with a minimum of 5, "čšž" passes there
    // with 6 bytes but fails here with 3 characters.
    if (characterCount(word) + 1 < rule.minimumLength)
        return false;
    for (const char c : word)
        if (c >= '0' && c <= '9')
            return false;
    return !romanNumeral(word);
}

void splitForEdits(std::string_view words, std::string_view forms, const WordRule& rule, std::string& editable,
    std::string& fixed)
{
    std::string both;
    const std::size_t editableSize = appendForEdits(words, forms, rule, both);
    editable.assign(both, 0, editableSize);
    fixed.assign(both, editableSize);
}

std::size_t appendForEdits(std::string_view words, std::string_view forms, const WordRule& rule, std::string& out)
{
    // The editable words first, then the fixed ones: two walks over the
    // words, each word judged once.
    thread_local std::vector<std::string_view> fixedWords;
    fixedWords.clear();
    // `out` may already hold other text, so the size returned counts from here and `first`, not an
    // empty `out`, decides on the blank.
    const std::size_t start = out.size();
    bool first = true;
    while (!words.empty()) {
        const std::size_t blank = words.find(' ');
        const std::string_view word = words.substr(0, blank);
        if (editableWord(word, rule)) {
            if (!first)
                out += ' ';
            out += word;
            first = false;
        } else {
            fixedWords.push_back(word);
        }
        if (blank == std::string_view::npos)
            break;
        words.remove_prefix(blank + 1);
    }
    const std::size_t editableSize = out.size() - start;
    // Nothing parts the two pieces but the size returned: "banka ii novak" with form "doo" and a
    // minimum of 5 appends "banka novakii|doo" and returns 11.
    appendFixedForEdits(fixedWords, forms, out);
    return editableSize;
}

void appendFixedForEdits(std::span<const std::string_view> fixedWords, std::string_view forms, std::string& out)
{
    for (std::size_t i = 0; i < fixedWords.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += fixedWords[i];
    }
    // A separator no word holds, so fixed words never read as forms.
    out += '|';
    out += forms;
}

int wordEdits(std::string_view a, std::string_view b, int limit, const WordRule& rule, ChangedWord* changed)
{
    const int over = limit + 1;
    thread_local std::vector<std::string_view> one, other, onlyOne, onlyOther;
    splitWords(a, one);
    splitWords(b, other);
    onlyOne.clear();
    onlyOther.clear();
    // Words are matched off one for one, so a word repeated on one side only is left over once.
    // The views point into `a` and `b`, and so do those in `changed`, which must not outlive them.
    std::set_difference(one.begin(), one.end(), other.begin(), other.end(), std::back_inserter(onlyOne));
    std::set_difference(other.begin(), other.end(), one.begin(), one.end(), std::back_inserter(onlyOther));
    // At most two misspelt words, however large the limit.
    if (onlyOne.size() != onlyOther.size() || onlyOne.empty() || static_cast<int>(onlyOne.size()) > limit
        || onlyOne.size() > 2)
        return over;
    if (onlyOne.size() == 1) {
        // Written before the pair is judged, so `changed` means something only when the result is
        // within `limit`.
        changed[0] = {onlyOne[0], onlyOther[0]};
        return pairEdits(onlyOne[0], onlyOther[0], limit, rule);
    }
    // Two words each misspelt once, paired either way.
    int best = over;
    // The first round pairs the words in sorted order, the second crosswise, since a misspelt
    // first letter can change a word's place. On a tie the first pairing stays.
    for (int swap = 0; swap < 2; ++swap) {
        const int first = pairEdits(onlyOne[0], onlyOther[swap], 1, rule);
        const int second = pairEdits(onlyOne[1], onlyOther[1 - swap], 1, rule);
        if (first + second < best) {
            best = first + second;
            changed[0] = {onlyOne[0], onlyOther[swap]};
            changed[1] = {onlyOne[1], onlyOther[1 - swap]};
        }
    }
    return best <= limit ? best : over;
}

} // namespace kontrola::check::match
