#include "check/match/Fingerprint.h"

#include "check/match/LegalForms.h"
#include "engine/Error.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <mutex>
#include <span>

namespace kontrola::check::match {

namespace {

// The Latin letters that carry their mark inside (đ, ł, ø, ß, æ) to their
// plain spelling: ICU's own transform, for what canonical decomposition
// leaves.
constexpr const char* latinTransform = "Latin-ASCII";

// Whether tokens[from, to) spell a legal form's letters, as pieces of a
// letter or two ("d. o. o.", "G.m.b.H.") or, where the form allows, as one
// plain word ("doo").
bool spells(std::span<const std::string_view> tokens, std::size_t from, std::size_t to, const LegalForm& form)
{
    if (to - from == 1)
        return form.plainWord && tokens[from] == form.letters;
    // Byte by byte: a piece is a letter or two, a form four letters at most.
    const std::string_view letters = form.letters;
    std::size_t spelt = 0;
    for (std::size_t t = from; t < to; ++t) {
        const std::string_view piece = tokens[t];
        if (piece.size() > 2 || spelt + piece.size() > letters.size() || piece[0] != letters[spelt]
            || (piece.size() == 2 && piece[1] != letters[spelt + 1]))
            return false;
        spelt += piece.size();
    }
    return spelt == letters.size();
}

// The first eight bytes of a text, zero-padded, as a big-endian number: two
// texts without NUL bytes compare as these do, unless both are equal and
// one text is longer than eight bytes. `readable`: eight bytes from the
// text's start may be read whatever its size.
std::uint64_t leadingBytes(std::string_view text, bool readable)
{
    std::uint64_t word = 0;
    if (readable) {
        std::memcpy(&word, text.data(), 8);
        if (text.size() < 8)
            word &= (std::uint64_t{1} << (8 * text.size())) - 1;
    } else {
        std::memcpy(&word, text.data(), std::min<std::size_t>(8, text.size()));
    }
    return __builtin_bswap64(word);
}

// Sorted as std::sort sorts texts, each once. A name has a few words, so an
// insertion sort, comparing their leading bytes first.
void sortUnique(std::vector<std::string_view>& items, bool readable)
{
    if (items.size() < 2)
        return;
    struct Item {
        std::uint64_t lead;
        std::string_view text;
    };
    Item sorted[16];
    if (items.size() > std::size(sorted)) {
        std::sort(items.begin(), items.end());
        items.erase(std::unique(items.begin(), items.end()), items.end());
        return;
    }
    const auto before = [](const Item& a, const Item& b) {
        return a.lead != b.lead ? a.lead < b.lead : (a.text.size() > 8 || b.text.size() > 8 ? a.text < b.text
                                                                                            : a.text.size() < b.text.size());
    };
    std::size_t n = 0;
    for (const std::string_view text : items) {
        const Item item{leadingBytes(text, readable), text};
        std::size_t at = n++;
        while (at > 0 && before(item, sorted[at - 1])) {
            sorted[at] = sorted[at - 1];
            --at;
        }
        sorted[at] = item;
    }
    items.clear();
    for (std::size_t i = 0; i < n; ++i)
        if (i == 0 || sorted[i].text != sorted[i - 1].text)
            items.push_back(sorted[i].text);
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

const icu::Normalizer2* normalizerInstance(bool decompose, UErrorCode& status)
{
    return decompose ? icu::Normalizer2::getNFDInstance(status) : icu::Normalizer2::getNFCInstance(status);
}

// Asked for once per process under the guard of a C++ static, which orders
// the fingerprinters of company jobs that start at once: ICU's own once-only
// set-up orders them in its uninstrumented library, where ThreadSanitizer
// cannot see it and reports every job's first fold as a race.
const icu::Normalizer2& normalizer(bool decompose)
{
    static UErrorCode decomposeStatus = U_ZERO_ERROR;
    static UErrorCode composeStatus = U_ZERO_ERROR;
    static const icu::Normalizer2* const decomposing = normalizerInstance(true, decomposeStatus);
    static const icu::Normalizer2* const composing = normalizerInstance(false, composeStatus);
    const icu::Normalizer2* n = decompose ? decomposing : composing;
    const UErrorCode status = decompose ? decomposeStatus : composeStatus;
    if (U_FAILURE(status) || !n)
        throw engine::Error(std::string("The ICU normalization data is not available: ") + u_errorName(status));
    return *n;
}

constexpr std::uint64_t everyByte(std::uint8_t byte)
{
    return 0x0101010101010101ULL * byte;
}

// The high bit of each byte from `low` to `high` in eight bytes below 0x80.
std::uint64_t bytesBetween(std::uint64_t word, std::uint8_t low, std::uint8_t high)
{
    return (word + everyByte(static_cast<std::uint8_t>(0x80 - low))) & ~(word + everyByte(static_cast<std::uint8_t>(0x7F - high)))
        & everyByte(0x80);
}

// Eight ASCII bytes folded the plain way: letters lowered, digits kept, a
// dot and a comma kept, white space a blank and any other character a dash.
// The separators stay apart because a legal form spelt in pieces is joined
// by dots and blanks ("d. o. o."), or by commas typed for dots ("d,d,"),
// never by other punctuation ("D, d.o.o.", "D&D").
std::uint64_t foldPlainAscii(std::uint64_t word)
{
    const std::uint64_t upper = bytesBetween(word, 'A', 'Z');
    const std::uint64_t alnum = upper | bytesBetween(word, 'a', 'z') | bytesBetween(word, '0', '9');
    const std::uint64_t dot = bytesBetween(word, '.', '.') | bytesBetween(word, ',', ',');
    const std::uint64_t blank = bytesBetween(word, ' ', ' ') | bytesBetween(word, '\t', '\r');
    const std::uint64_t keep = ((alnum | dot) >> 7) * 0xFF;
    const std::uint64_t blanks = (blank >> 7) * 0xFF;
    return ((word | (upper >> 2)) & keep) | (everyByte(' ') & blanks) | (everyByte('-') & ~keep & ~blanks);
}

// What a character that is no letter or digit folds to (see foldPlainAscii).
char separatorFor(UChar32 c)
{
    return c == '.' ? '.' : c == ',' ? ',' : u_isUWhiteSpace(c) ? ' ' : '-';
}

// Whether a byte of folded text separates tokens: the three separators lie
// below '0', and every byte of a token (a letter, a digit, UTF-8 beyond
// ASCII) at or above it.
bool isSeparator(char byte)
{
    return static_cast<unsigned char>(byte) < '0';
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

Fingerprinter::Fingerprinter() : pool_(poolSpare, '\0'), bmp_(0x100)
{
    const auto forms = legalForms();
    static_assert(sizeof(formsStartingWith_[0]) * 8 >= 16, "a bit for every legal form");
    if (forms.size() > sizeof(formsStartingWith_[0]) * 8)
        throw engine::Error("More legal forms than the fingerprint can look up");
    for (std::size_t i = 0; i < forms.size(); ++i)
        formsStartingWith_[static_cast<unsigned char>(forms[i].letters[0])] |= 1u << i;
    for (const LongLegalForm& form : longLegalForms()) {
        longFormStartsWith_[static_cast<unsigned char>(form.words[0])] = true;
        longFormFirstWords_.emplace_back(form.words.substr(0, form.words.find(' ')), &form);
    }
    for (char32_t c = 0; c < 128; ++c) {
        const Folded& folded = fold(c);
        if (folded.size > 1)
            throw engine::Error("The ICU transform for fingerprints folds an ASCII character to more than one");
        ascii_[c] = folded.size ? pool_[folded.offset] : '\0';
    }
    // Whether ICU folds ASCII the plain way (letters to lower case, digits
    // as they are, the rest to its separator), so runs of it fold eight
    // bytes at a time.
    asciiPlain_ = true;
    for (char32_t c = 0; c < 128; ++c) {
        const bool upper = c >= 'A' && c <= 'Z';
        const bool alnum = upper || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        const char plain = upper ? static_cast<char>(c + 32)
            : alnum             ? static_cast<char>(c)
                                : separatorFor(static_cast<UChar32>(c));
        asciiPlain_ = asciiPlain_ && ascii_[c] == plain;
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
    std::string out;
    for (std::int32_t i = 0; i < text.length();) {
        const UChar32 cp = text.char32At(i);
        i += U16_LENGTH(cp);
        if (u_isalnum(cp)) {
            char bytes[4];
            std::int32_t n = 0;
            U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(bytes), n, cp);
            out.append(bytes, static_cast<std::size_t>(n));
        } else if (out.empty() || !isSeparator(out.back())) {
            out += separatorFor(cp);
        }
    }
    // Eight bytes to spare after the last, so a short fold is copied eight
    // bytes at a time.
    pool_.resize(pool_.size() - poolSpare);
    const Folded folded{static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(out.size())};
    pool_ += out;
    pool_.append(poolSpare, '\0');
    return folded;
}

const Fingerprinter::Folded& Fingerprinter::fold(char32_t c)
{
    if (c < 0x10000) {
        std::unique_ptr<FoldPage>& page = bmp_[c >> 8];
        if (!page) {
            page = std::make_unique<FoldPage>();
            std::fill(std::begin(page->folded), std::end(page->folded), Folded{unknown, 0});
        }
        Folded& folded = page->folded[c & 0xFF];
        if (folded.offset == unknown)
            folded = computeFold(c);
        return folded;
    }
    const auto found = astral_.find(c);
    if (found != astral_.end())
        return found->second;
    return astral_.emplace(c, computeFold(c)).first->second;
}

bool Fingerprinter::split(std::string_view name)
{
    // Folded into room enough for ASCII, which folds to a byte or none;
    // room is made again for what a character beyond ASCII folds to.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    // Eight bytes to spare at the end, so words may be read eight bytes at a time.
    if (folded_.size() < name.size() + 8)
        folded_.resize(std::max(name.size() + 8, 2 * folded_.size()));
    std::size_t size = 0;
    for (std::int32_t i = 0; i < length;) {
        // Eight ASCII bytes at a time (each folds to one byte); where a byte
        // beyond ASCII comes among them, the ASCII bytes before it still go
        // in one step. folded_ has room for a byte per byte left plus eight.
        if (asciiPlain_ && i + 8 <= length) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            const std::uint64_t beyond = word & everyByte(0x80);
            const auto ascii = beyond ? static_cast<std::int32_t>(__builtin_ctzll(beyond)) / 8 : 8;
            if (ascii > 0) {
                word = foldPlainAscii(word);
                std::memcpy(folded_.data() + size, &word, 8);
                size += static_cast<std::size_t>(ascii);
                i += ascii;
                continue;
            }
        } else if (bytes[i] < 0x80) {
            const char folded = ascii_[bytes[i++]];
            folded_[size] = folded;
            size += folded != '\0';
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        const Folded f = c < 0 ? Folded{0, 0} : fold(static_cast<char32_t>(c));
        // A byte that is no UTF-8 separates, as punctuation does.
        const std::size_t piece = c < 0 ? 1 : f.size;
        const std::size_t room = size + piece + static_cast<std::size_t>(length - i) + 8;
        if (folded_.size() < room)
            folded_.resize(std::max(room, 2 * folded_.size()));
        if (c < 0)
            folded_[size] = '-';
        else if (f.size <= poolSpare)
            std::memcpy(folded_.data() + size, pool_.data() + f.offset, poolSpare); // room has eight to spare
        else
            std::memcpy(folded_.data() + size, pool_.data() + f.offset, f.size);
        size += piece;
    }

    // Tokens: the runs of bytes that are not separators, found eight bytes
    // at a time from where each starts and ends.
    tokens_.clear();
    const char* text = folded_.data();
    bool inToken = false;
    std::size_t start = 0;
    for (std::size_t at = 0; at < size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + at, 8);
        // A byte at or above '0' (or beyond ASCII) is part of a token.
        std::uint64_t nonBlank = (((word & everyByte(0x7F)) + everyByte(0x80 - '0')) | word) & everyByte(0x80);
        if (size - at < 8)
            nonBlank &= (std::uint64_t{1} << (8 * (size - at))) - 1;
        const std::uint64_t before = nonBlank << 8 | (inToken ? 0x80 : 0);
        for (std::uint64_t edges = (nonBlank ^ before) & everyByte(0x80); edges; edges &= edges - 1) {
            const std::size_t where = at + static_cast<std::size_t>(__builtin_ctzll(edges)) / 8;
            if (!inToken)
                start = where;
            else
                tokens_.emplace_back(text + start, where - start);
            inToken = !inToken;
        }
    }
    if (inToken)
        tokens_.emplace_back(text + start, size - start);
    if (tokens_.empty())
        return false;

    wordTokens_.clear();
    formsAt_.clear();
    const std::size_t count = tokens_.size();
    for (std::size_t at = 0; at < count;) {
        const std::string_view token = tokens_[at];
        if (token.size() > 2) {
            if (longFormStartsWith_[static_cast<unsigned char>(token[0])])
                if (const std::size_t taken = readLongForm(at)) {
                    at += taken;
                    continue;
                }
            // A longer token is a form only as a plain word ("doo", "gmbh").
            const LegalForm* form = token.size() <= legalFormMostLetters ? formSpeltBy(at, at + 1) : nullptr;
            if (form)
                formsAt_.push_back({form, form->key, at, at + 1});
            else
                wordTokens_.push_back(at);
            ++at;
            continue;
        }
        // Tokens of a letter or two, joined by dots and blanks: a form may
        // be spelt across them.
        std::size_t end = at + 1;
        if (glues_.size() < count)
            glues_.resize(std::max(count, 2 * glues_.size()));
        while (end < count && tokens_[end].size() <= 2 && (glues_[end] = glueBefore(end)) != Glue::other)
            ++end;
        readShortTokens(at, end);
        at = end;
    }
    // A form of two letters before a word is that word's initials or a
    // place's prefix, not the name's form.
    std::size_t lastWord = 0;
    for (const std::size_t token : wordTokens_)
        lastWord = std::max(lastWord, token + 1);
    forms_.clear();
    bool demoted = false;
    for (const FormAt& form : formsAt_) {
        if (form.form && formOnlyAtTheEnd(*form.form) && form.from < lastWord) {
            for (std::size_t t = form.from; t < form.to; ++t)
                wordTokens_.push_back(t);
            demoted = true;
        } else {
            forms_.push_back(form.key);
        }
    }
    if (demoted)
        std::sort(wordTokens_.begin(), wordTokens_.end());
    // The words as read, without the blanks: a name whose words are split
    // or joined otherwise ("GO2DIGITAL" / "GO2 DIGITAL") has this in common.
    joinedWords_.clear();
    if (wordTokens_.size() > 1)
        for (const std::size_t token : wordTokens_)
            joinedWords_ += tokens_[token];
    words_.clear();
    for (const std::size_t token : wordTokens_)
        words_.push_back(tokens_[token]);
    sortUnique(words_, true); // in folded_, which has eight bytes to spare
    sortUnique(forms_, false);
    return true;
}

std::size_t Fingerprinter::readLongForm(std::size_t from)
{
    for (const auto& [first, form] : longFormFirstWords_) {
        // Most words start no form: the first word is compared first.
        if (tokens_[from] != first)
            continue;
        std::size_t at = from + 1;
        std::string_view rest = form->words.substr(std::min(form->words.size(), first.size() + 1));
        while (!rest.empty() && at < tokens_.size()) {
            const std::size_t blank = rest.find(' ');
            if (tokens_[at] != rest.substr(0, blank))
                break;
            ++at;
            rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        }
        if (rest.empty()) {
            formsAt_.push_back({nullptr, form->key, from, at});
            return at - from;
        }
    }
    return 0;
}

Fingerprinter::Glue Fingerprinter::glueBefore(std::size_t token) const
{
    // A comma with a blank ends a part of the name ("Horvat D, d.o.o."); one
    // without stands for a dot ("d,d,").
    const char* from = tokens_[token - 1].data() + tokens_[token - 1].size();
    const char* to = tokens_[token].data();
    bool blank = false, comma = false;
    for (const char* c = from; c < to; ++c) {
        if (*c == '-')
            return Glue::other;
        blank = blank || *c == ' ';
        comma = comma || *c == ',';
    }
    return blank ? (comma ? Glue::other : Glue::blanks) : Glue::dots;
}

const LegalForm* Fingerprinter::formSpeltBy(std::size_t from, std::size_t to) const
{
    const auto forms = legalForms();
    // Only the forms that start with the first token's first letter.
    for (std::uint32_t candidates = formsStartingWith_[static_cast<unsigned char>(tokens_[from][0])]; candidates;
         candidates &= candidates - 1) {
        const LegalForm& form = forms[static_cast<std::size_t>(__builtin_ctz(candidates))];
        if (spells(tokens_, from, to, form))
            return &form;
    }
    return nullptr;
}

void Fingerprinter::readShortTokens(std::size_t from, std::size_t to)
{
    if (to - from == 1) {
        readSpeltForms(from, to);
        return;
    }
    // Pieces joined by dots alone that spell a form whole are that form, and
    // a blank before them ends whatever came before: in "K. d.d." the K is
    // an initial, not the k of "k.d.d." (which "k. d. d." is).
    std::size_t rest = from;
    for (std::size_t group = from; group < to;) {
        std::size_t end = group + 1;
        while (end < to && glues_[end] == Glue::dots)
            ++end;
        if (const LegalForm* form = formSpeltBy(group, end)) {
            readSpeltForms(rest, group);
            formsAt_.push_back({form, form->key, group, end});
            rest = end;
        }
        group = end;
    }
    readSpeltForms(rest, to);
}

void Fingerprinter::readSpeltForms(std::size_t from, std::size_t to)
{
    // The reading that spells forms with the most tokens, the rest being
    // words: "K d. o. o." is K and d.o.o., not k.d. and two o's. Where two
    // readings take as many, the forms come as late as they can.
    const std::size_t n = to - from;
    if (n <= 1) {
        // The common case, quickly: nothing, or one token on its own.
        if (n == 1) {
            if (const LegalForm* form = formSpeltBy(from, to))
                formsAt_.push_back({form, form->key, from, to});
            else
                wordTokens_.push_back(from);
        }
        return;
    }
    taken_.assign(n + 1, 0);
    chosen_.assign(n, {nullptr, 0});
    for (std::size_t i = n; i-- > 0;) {
        taken_[i] = taken_[i + 1];
        for (std::size_t pieces = 1; pieces <= std::min(legalFormMostLetters, n - i); ++pieces) {
            const LegalForm* form = formSpeltBy(from + i, from + i + pieces);
            if (form && pieces + taken_[i + pieces] > taken_[i]) {
                taken_[i] = pieces + taken_[i + pieces];
                chosen_[i] = {form, pieces};
            }
        }
    }
    for (std::size_t i = 0; i < n;) {
        if (const auto [form, pieces] = chosen_[i]; form) {
            formsAt_.push_back({form, form->key, from + i, from + i + pieces});
            i += pieces;
        } else {
            wordTokens_.push_back(from + i);
            ++i;
        }
    }
}

bool Fingerprinter::make(std::string_view name, FingerprintKey& key)
{
    if (!split(name))
        return false;
    key.text.clear();
    key.wordsSize = appendKey(key.text);
    key.joined.clear();
    appendJoined(key.joined);
    return true;
}

std::size_t Fingerprinter::appendJoined(std::string& text) const
{
    if (joinedWords_.empty())
        return 0;
    const std::size_t start = text.size();
    text += joinedWords_;
    for (const auto form : forms_) {
        text += ' ';
        text += form;
    }
    return text.size() - start;
}

std::size_t Fingerprinter::appendKey(std::string& text) const
{
    // The words, a blank between each, then the forms the same way.
    std::size_t keySize = 0;
    for (const auto word : words_)
        keySize += word.size() + 1;
    for (const auto form : forms_)
        keySize += form.size() + 1;
    const std::size_t start = text.size();
    // Eight bytes to spare while writing: the words (in folded_, which has
    // eight to spare too) go eight bytes at a time.
    text.resize(start + keySize - 1 + 8);
    char* const keyStart = text.data() + start;
    char* out = keyStart;
    for (const auto word : words_) {
        for (std::size_t at = 0; at < word.size(); at += 8)
            std::memcpy(out + at, word.data() + at, 8);
        out += word.size();
        *out++ = ' ';
    }
    const auto wordsSize = static_cast<std::size_t>(out - keyStart) - (words_.empty() ? 0 : 1);
    for (const auto form : forms_) {
        std::memcpy(out, form.data(), form.size());
        out += form.size();
        *out++ = ' ';
    }
    text.resize(start + keySize - 1);
    return wordsSize;
}

} // namespace kontrola::check::match
