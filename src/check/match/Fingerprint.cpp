#include "check/match/Fingerprint.h"

#include "check/match/LegalForms.h"
#include "engine/Error.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <mutex>

namespace kontrola::check::match {

namespace {

// The Latin letters that carry their mark inside (đ, ł, ø, ß, æ) to their
// plain spelling: ICU's own transform, for what canonical decomposition
// leaves.
constexpr const char* latinTransform = "Latin-ASCII";

// A run of tokens that spells a legal form: how many tokens it takes.
std::size_t legalFormAt(const std::vector<std::string_view>& tokens, std::size_t at, const LegalForm& form)
{
    if (tokens[at][0] != form.letters[0])
        return 0; // the quick answer for most words
    if (tokens[at] == form.letters)
        return form.plainWord ? 1 : 0;
    // Spelt in pieces ("d. o. o.", "G.m.b.H."): every piece a letter or two.
    std::size_t spelt = 0;
    std::size_t next = at;
    while (next < tokens.size() && tokens[next].size() <= 2 && spelt < form.letters.size()
        && form.letters.substr(spelt, tokens[next].size()) == tokens[next]) {
        spelt += tokens[next].size();
        ++next;
    }
    return spelt == form.letters.size() && next - at >= 2 ? next - at : 0;
}

void sortUnique(std::vector<std::string_view>& items)
{
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

// Building a transform takes a tenth of a second (ICU sets up its
// registry), so it is built once per process, and only when a name needs
// it; each fingerprinter gets a copy, made under a lock since checks of
// several companies may start at once.
std::unique_ptr<icu::Transliterator> copyOfLatinTransform()
{
    static const std::unique_ptr<icu::Transliterator> transform = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(
            icu::Transliterator::createInstance(latinTransform, UTRANS_FORWARD, status));
        if (U_FAILURE(status) || !made)
            made.reset();
        return made;
    }();
    if (!transform)
        throw engine::Error("The ICU transform for fingerprints (" + std::string(latinTransform) + ") is not available");
    static std::mutex copying;
    const std::lock_guard<std::mutex> lock(copying);
    return std::unique_ptr<icu::Transliterator>(transform->clone());
}

const icu::Normalizer2& normalizer(bool decompose)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = decompose ? icu::Normalizer2::getNFDInstance(status)
                                          : icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !n)
        throw engine::Error(std::string("The ICU normalization data is not available: ") + u_errorName(status));
    return *n;
}

bool holdsNonAsciiLetter(const icu::UnicodeString& text)
{
    for (std::int32_t i = 0; i < text.length();) {
        const UChar32 cp = text.char32At(i);
        i += U16_LENGTH(cp);
        if (cp >= 0x80 && u_isalnum(cp))
            return true;
    }
    return false;
}

} // namespace

Fingerprinter::Fingerprinter() : bmp_(0x10000), known_(0x10000, false)
{
    for (char32_t c = 0; c < 128; ++c) {
        const Folded& folded = fold(c);
        if (folded.size > 1)
            throw engine::Error("The ICU transform for fingerprints folds an ASCII character to more than one");
        ascii_[c] = folded.size ? pool_[folded.offset] : '\0';
    }
}

Fingerprinter::~Fingerprinter() = default;

Fingerprinter::Folded Fingerprinter::computeFold(char32_t c)
{
    // Diacritics off: the character and its marks apart, the nonspacing
    // marks dropped, the rest put together again.
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString apart = normalizer(true).normalize(icu::UnicodeString(static_cast<UChar32>(c)), status);
    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < apart.length();) {
        const UChar32 cp = apart.char32At(i);
        i += U16_LENGTH(cp);
        if (u_charType(cp) != U_NON_SPACING_MARK)
            kept.append(cp);
    }
    icu::UnicodeString text = normalizer(false).normalize(kept, status);
    if (U_FAILURE(status))
        throw engine::Error(std::string("ICU could not normalize a character: ") + u_errorName(status));
    if (holdsNonAsciiLetter(text)) {
        if (!transform_)
            transform_ = copyOfLatinTransform();
        transform_->transliterate(text);
    }
    text.foldCase();
    Folded folded{static_cast<std::uint32_t>(pool_.size()), 0};
    std::string out;
    for (std::int32_t i = 0; i < text.length();) {
        const UChar32 cp = text.char32At(i);
        i += U16_LENGTH(cp);
        if (u_isalnum(cp)) {
            char bytes[4];
            std::int32_t n = 0;
            U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(bytes), n, cp);
            out.append(bytes, static_cast<std::size_t>(n));
        } else if (out.empty() || out.back() != ' ') {
            out += ' ';
        }
    }
    pool_ += out;
    folded.size = static_cast<std::uint32_t>(out.size());
    return folded;
}

const Fingerprinter::Folded& Fingerprinter::fold(char32_t c)
{
    if (c < 0x10000) {
        if (!known_[c]) {
            bmp_[c] = computeFold(c);
            known_[c] = true;
        }
        return bmp_[c];
    }
    const auto found = astral_.find(c);
    if (found != astral_.end())
        return found->second;
    return astral_.emplace(c, computeFold(c)).first->second;
}

bool Fingerprinter::make(std::string_view name, FingerprintKey& key)
{
    folded_.clear();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    for (std::int32_t i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            if (const char folded = ascii_[bytes[i]])
                folded_ += folded;
            ++i;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            folded_ += ' '; // a byte that is no UTF-8 separates, as punctuation does
            continue;
        }
        const Folded& f = fold(static_cast<char32_t>(c));
        folded_.append(pool_, f.offset, f.size);
    }

    tokens_.clear();
    for (std::size_t at = 0; at < folded_.size();) {
        const std::size_t end = std::min(folded_.find(' ', at), folded_.size());
        if (end > at)
            tokens_.emplace_back(folded_.data() + at, end - at);
        at = end + 1;
    }
    if (tokens_.empty())
        return false;

    words_.clear();
    forms_.clear();
    for (std::size_t at = 0; at < tokens_.size();) {
        std::size_t taken = 0;
        if (tokens_[at].size() <= legalFormMostLetters) {
            for (const LegalForm& form : legalForms())
                if ((taken = legalFormAt(tokens_, at, form)) > 0) {
                    forms_.push_back(form.key);
                    break;
                }
        }
        if (taken == 0) {
            words_.push_back(tokens_[at]);
            taken = 1;
        }
        at += taken;
    }
    sortUnique(words_);
    sortUnique(forms_);

    key.text.clear();
    for (const auto word : words_) {
        if (!key.text.empty())
            key.text += ' ';
        key.text += word;
    }
    key.wordsSize = key.text.size();
    for (const auto form : forms_) {
        if (!key.text.empty())
            key.text += ' ';
        key.text += form;
    }
    return true;
}

} // namespace kontrola::check::match
