#include "check/match/NearKeys.h"

#include "check/OnThreads.h"

#include "check/memory/HugePageAllocator.h"
#include "check/memory/LargeBuffer.h"
#include "check/match/EditDistance.h"
#include "check/match/FilingSort.h"
#include "check/match/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace kontrola::check::match {

namespace {

constexpr std::uint64_t base = 0x100000001B3ull;
std::uint64_t finalMix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// The polynomial hash of a text, in the form the quick path below builds.
std::uint64_t textHash(std::u32string_view text)
{
    std::uint64_t h = 0;
    for (const char32_t c : text)
        h = h * base + c + 1;
    return h;
}

// The hashes of every prefix of a text (prefix[i]: its first i characters,
// as textHash has them) and the powers of the base, so the hash of any
// piece, or of the text with a character left out, is a few operations.
void prefixHashes(std::u32string_view text, std::vector<std::uint64_t>& prefix, std::vector<std::uint64_t>& power)
{
    const std::size_t n = text.size();
    if (prefix.size() < n + 1) {
        prefix.resize(n + 1);
        power.resize(n + 1);
    }
    prefix[0] = 0;
    power[0] = 1;
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] * base + text[i] + 1;
        power[i + 1] = power[i] * base;
    }
}

// How many texts up to `deletions` deletions make of a text of `length`.
std::size_t deletedTexts(std::size_t length, int deletions)
{
    std::size_t total = 1, choose = 1;
    for (int k = 1; k <= deletions && static_cast<std::size_t>(k) <= length; ++k) {
        choose = choose * (length - static_cast<std::size_t>(k) + 1) / static_cast<std::size_t>(k);
        total += choose;
    }
    return total;
}

template <typename Keep>
void fileDeletionsSlowly(std::u32string& text, std::size_t from, int left, std::uint64_t formsHash, Keep& keep)
{
    if (left == 0)
        return;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char32_t removed = text[i];
        text.erase(i, 1);
        keep(textHash(text) ^ formsHash);
        fileDeletionsSlowly(text, i, left - 1, formsHash, keep);
        text.insert(i, 1, removed);
    }
}

// Mixed apart from the words' hash, which shares its base: else texts of
// other forms would often share a hash, each costing a measurement.
std::uint64_t formsHashOf(std::string_view forms)
{
    std::uint64_t formsHash = 0x5A17;
    for (const char c : forms)
        formsHash = formsHash * base + static_cast<unsigned char>(c);
    return finalMix(formsHash);
}

// The characters of a key's words a word rule lets an edit fall on (those
// of words of its least length or more; never a blank), in order; for
// each, where those of the next word start among them, or its own place
// + 1 when a second deletion may fall on its word too.
struct Deletable {
    std::vector<std::uint32_t> at;
    std::vector<std::uint32_t> next;
};
void deletableOf(std::u32string_view text, const WordRule& rule, Deletable& out)
{
    out.at.clear();
    out.next.clear();
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start;
        while (end < text.size() && text[end] != U' ')
            ++end;
        const std::size_t length = end - start;
        if (length >= rule.minimumLength) {
            const bool twice = length >= rule.minimumLength + rule.longerPerEdit;
            const auto nextWord = static_cast<std::uint32_t>(out.at.size() + length);
            for (std::size_t k = start; k < end; ++k) {
                out.next.push_back(twice ? static_cast<std::uint32_t>(out.at.size() + 1) : nextWord);
                out.at.push_back(static_cast<std::uint32_t>(k));
            }
        }
        start = end + 1;
    }
}

// The filings of a key under a word rule: those fileKey makes of the same
// deletable characters, counting those it files once for a run of equal
// characters as many times as the run is long (room to spare, never short).
std::size_t deletedTextsByWords(std::string_view words, int distance, const WordRule& rule)
{
    std::u32string text;
    decodeUtf8(words, text);
    Deletable deletable;
    deletableOf(text, rule, deletable);
    const std::size_t count = deletable.at.size();
    std::size_t total = 1;
    if (distance >= 1)
        total += count;
    if (distance >= 2)
        for (const std::uint32_t next : deletable.next)
            total += count - next;
    return total;
}

// Under a word rule a key is a set of words, hashed as the sum of its
// words' mixed hashes, whatever their order: a misspelling may move its
// word among the others of the sorted key ("lisinovic mirela" and "mirela
// tisinovic"), and the texts the two keys share after a deletion in that
// word are the same words in another order. Calls keep(unmixed) for the
// key and each text of up to `distance` deletions the rule allows, with
// `prefix` and `power` those of `text`.
template <typename Keep>
void fileWordDeletions(std::u32string_view text, int distance, const WordRule& rule,
    const std::vector<std::uint64_t>& prefix, const std::vector<std::uint64_t>& power, std::uint64_t formsHash,
    Keep& keep)
{
    const auto piece = [&](std::size_t from, std::size_t to) { return prefix[to] - prefix[from] * power[to - from]; };
    const std::size_t n = text.size();
    struct Word {
        std::uint32_t start, end;
        std::uint64_t mixed;
    };
    thread_local std::vector<Word> words;
    // What each deletion adds to the key's hash, word by word; `from[w]`
    // is where word w's begin.
    thread_local std::vector<std::uint64_t> drops;
    thread_local std::vector<std::uint32_t> from;
    words.clear();
    std::uint64_t whole = 0;
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start;
        while (end < n && text[end] != U' ')
            ++end;
        const std::uint64_t mixed = finalMix(piece(start, end));
        whole += mixed;
        words.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), mixed});
        start = end + 1;
    }
    keep(whole ^ formsHash);
    if (distance == 0)
        return;
    // A character like the one before it in its word deletes to the same
    // text as that one: filed once, as the same text many times over would
    // crowd one bucket ("ll", "ss", and runs of a small alphabet).
    const auto again = [&](std::size_t k, std::size_t start) { return k > start && text[k] == text[k - 1]; };
    drops.clear();
    from.resize(words.size() + 1);
    for (std::size_t w = 0; w < words.size(); ++w) {
        from[w] = static_cast<std::uint32_t>(drops.size());
        const auto [start, end, mixed] = words[w];
        if (end - start < rule.minimumLength)
            continue;
        for (std::size_t k = start; k < end; ++k)
            if (!again(k, start)) {
                drops.push_back(finalMix(piece(start, k) * power[end - k - 1] + piece(k + 1, end)) - mixed);
                keep((whole + drops.back()) ^ formsHash);
            }
    }
    from[words.size()] = static_cast<std::uint32_t>(drops.size());
    if (distance == 1)
        return;
    const std::size_t count = drops.size();
    for (std::size_t w = 0; w < words.size(); ++w) {
        // One deletion in this word, one in a later word.
        for (std::size_t a = from[w]; a < from[w + 1]; ++a) {
            const std::uint64_t first = whole + drops[a];
            for (std::size_t b = from[w + 1]; b < count; ++b)
                keep((first + drops[b]) ^ formsHash);
        }
        // Two in this word, where the rule lets two fall.
        const auto [start, end, mixed] = words[w];
        if (end - start < rule.minimumLength + rule.longerPerEdit)
            continue;
        for (std::size_t i = start; i < end; ++i) {
            if (again(i, start))
                continue;
            for (std::size_t j = i + 1; j < end; ++j) {
                if (j > i + 1 && text[j] == text[j - 1])
                    continue;
                const std::uint64_t twice =
                    (piece(start, i) * power[j - i - 1] + piece(i + 1, j)) * power[end - j - 1] + piece(j + 1, end);
                keep((whole - mixed + finalMix(twice)) ^ formsHash);
            }
        }
    }
}

// Calls keep(unmixed) for the key and every text up to `distance`
// deletions make of its words (with `rule`, those it allows): the text's
// hash with its legal forms', yet to be finished by finalMix. `text` is
// scratch.
template <typename Keep>
void fileKey(const NearKeys::KeyText& key, int distance, std::u32string& text, Keep&& keep,
    const WordRule* rule = nullptr)
{
    const std::uint64_t formsHash = formsHashOf(key.forms);
    decodeUtf8(key.words, text);
    const std::size_t n = text.size();
    if (distance > 2) {
        keep(textHash(text) ^ formsHash);
        fileDeletionsSlowly(text, 0, distance, formsHash, keep);
        return;
    }
    // One or two deletions, each text hashed with an addition: deleting
    // character k of a text whose first k + 1 characters are the key's own
    // adds (prefix[k] - prefix[k + 1]) * base^(size - 1 - k), the characters
    // before k moving one place down, those after it keeping theirs.
    thread_local std::vector<std::uint64_t> prefix, power, drop;
    prefixHashes(text, prefix, power);
    if (drop.size() < n + 1)
        drop.resize(n + 1);
    const std::uint64_t whole = prefix[n];
    keep(whole ^ formsHash);
    if (distance == 0)
        return;
    if (rule) {
        fileWordDeletions(text, distance, *rule, prefix, power, formsHash, keep);
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        drop[k] = (prefix[k] - prefix[k + 1]) * power[n - 1 - k];
        keep((whole + drop[k]) ^ formsHash);
    }
    if (distance == 1)
        return;
    // Then an earlier character of the text one shorter.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::uint64_t first = whole + (prefix[i] - prefix[i + 1]) * power[n - 2 - i];
        for (std::size_t j = i + 1; j < n; ++j)
            keep((first + drop[j]) ^ formsHash);
    }
}

// Two edits leave two of four segments of a key whole in the other key.
// One of three would be enough, but realistic names share a word in the
// same place so often that a single segment makes scores of candidates
// per key; two leave few beside the keys within the distance.
constexpr int segmentDistance = 2;
constexpr std::size_t segmentCount = segmentDistance + 2;
// Where segment `s` of a key of `length` characters begins.
std::size_t segmentStart(std::size_t length, std::size_t s)
{
    return s * length / segmentCount;
}

// Where two segments of a key left whole lie in a key `shorter`
// characters shorter, or as long: each moved by the insertions before it
// less the deletions, the edits before the first, between the two and
// after the second being apart and making up the difference in length.
struct SegmentShifts {
    int first, second;
};
std::vector<SegmentShifts> segmentShifts(int shorter)
{
    std::vector<SegmentShifts> shifts;
    for (int first = -segmentDistance; first <= segmentDistance; ++first)
        for (int second = -segmentDistance; second <= segmentDistance; ++second)
            if (std::abs(first) + std::abs(second - first) + std::abs(shorter - second) <= segmentDistance)
                shifts.push_back({first, second});
    return shifts;
}

// The most filings by segments a key makes: each pair of its segments,
// and each place the pairs of a key as long or up to two shorter may lie.
std::size_t segmentFilingsPerKey()
{
    std::size_t places = 0;
    for (int shorter = 0; shorter <= segmentDistance; ++shorter)
        places += segmentShifts(shorter).size();
    return segmentCount * (segmentCount - 1) / 2 * (1 + places);
}

// A long key's filings by segments: keep(hash, false) for each pair of its
// segments, keep(hash, true) for each pair of texts of it where a pair of
// segments of a key within the distance may lie, the hashes finished; a
// key looks up only keys as long or shorter (a longer one looks it up),
// and of those only keys of `shortest` characters or more, the others
// being filed by deletions. `text` is scratch.
template <typename Keep>
void fileSegments(const NearKeys::KeyText& key, std::size_t shortest, std::u32string& text, Keep&& keep)
{
    static const std::vector<SegmentShifts> shiftsFor[] = {segmentShifts(0), segmentShifts(1), segmentShifts(2)};
    const std::uint64_t formsHash = formsHashOf(key.forms);
    decodeUtf8(key.words, text);
    const std::size_t n = text.size();
    thread_local std::vector<std::uint64_t> prefix, power;
    prefixHashes(text, prefix, power);
    const auto words = [&](std::size_t at, std::size_t size) { return prefix[at + size] - prefix[at] * power[size]; };
    for (std::size_t shorter = 0; shorter <= segmentDistance && shorter < n; ++shorter) {
        const std::size_t length = n - shorter;
        if (length < shortest)
            break;
        for (std::size_t one = 0; one < segmentCount; ++one)
            for (std::size_t other = one + 1; other < segmentCount; ++other) {
                // Tagged with the length of the key the segments are of
                // and their numbers.
                const std::uint64_t tag =
                    finalMix(formsHash + ((length * segmentCount + one) * segmentCount + other) * 0x9E3779B97F4A7C15ull);
                const std::size_t oneStart = segmentStart(length, one), otherStart = segmentStart(length, other);
                const std::size_t oneSize = segmentStart(length, one + 1) - oneStart;
                const std::size_t otherSize = segmentStart(length, other + 1) - otherStart;
                const auto hash = [&](std::size_t oneAt, std::size_t otherAt) {
                    return finalMix(words(oneAt, oneSize) + finalMix(words(otherAt, otherSize) ^ tag));
                };
                if (shorter == 0)
                    keep(hash(oneStart, otherStart), false);
                for (const auto [first, second] : shiftsFor[shorter]) {
                    const std::ptrdiff_t oneAt = static_cast<std::ptrdiff_t>(oneStart) + first;
                    const std::ptrdiff_t otherAt = static_cast<std::ptrdiff_t>(otherStart) + second;
                    const auto fits = [n](std::ptrdiff_t at, std::size_t size) {
                        return at >= 0 && static_cast<std::size_t>(at) + size <= n;
                    };
                    if (fits(oneAt, oneSize) && fits(otherAt, otherSize))
                        keep(hash(static_cast<std::size_t>(oneAt), static_cast<std::size_t>(otherAt)), true);
                }
            }
    }
}

// Under a word rule a long key's words are a set, and a misspelling may
// move its word anywhere among the others: its segments would all shift.
// Its words are dealt instead into six groups by their hashes, so a word
// lands in the same group in every key. The two words two edits may change
// in a key and the two they become touch four groups at most, and two keys
// within the distance share the whole of two others: a key is filed, and
// looks up, under each pair of its groups (keep(hash, false) and
// keep(hash, true)), 30 filings whatever its length.
constexpr std::size_t wordGroupCount = 6;
struct WordGroupSums {
    std::uint64_t forms = 0; // the legal forms' hash
    std::uint64_t sums[wordGroupCount] = {};
};
WordGroupSums wordGroupSums(const NearKeys::KeyText& key)
{
    WordGroupSums groups;
    groups.forms = formsHashOf(key.forms);
    for (std::string_view words = key.words; !words.empty();) {
        const std::size_t blank = words.find(' ');
        std::uint64_t h = 0;
        for (const char c : words.substr(0, blank))
            h = h * base + static_cast<unsigned char>(c) + 1;
        h = finalMix(h);
        groups.sums[(h >> 32) % wordGroupCount] += finalMix(h ^ 0x6A09E667F3BCC909ull);
        if (blank == std::string_view::npos)
            break;
        words.remove_prefix(blank + 1);
    }
    return groups;
}
// The filing of a key under groups `one` and `other` (one < other).
std::uint64_t wordGroupFiling(const WordGroupSums& groups, std::size_t one, std::size_t other)
{
    const std::uint64_t tag = finalMix(groups.forms + (one * wordGroupCount + other) * 0x9E3779B97F4A7C15ull);
    return finalMix(groups.sums[one] + finalMix(groups.sums[other] ^ tag));
}
template <typename Keep>
void fileWordGroups(const WordGroupSums& groups, Keep&& keep)
{
    for (std::size_t one = 0; one < wordGroupCount; ++one)
        for (std::size_t other = one + 1; other < wordGroupCount; ++other) {
            const std::uint64_t hash = wordGroupFiling(groups, one, other);
            keep(hash, false);
            keep(hash, true);
        }
}
// Two keys share the filings of every pair of groups they have alike, and
// are measured under the first of those only: its hash, or nothing where
// the two have fewer than two groups alike or other legal forms, and so
// are never within the distance.
std::optional<std::uint64_t> firstSharedFiling(const WordGroupSums& a, const WordGroupSums& b)
{
    if (a.forms != b.forms)
        return std::nullopt;
    std::size_t alike[2] = {}, found = 0;
    for (std::size_t g = 0; g < wordGroupCount && found < 2; ++g)
        if (a.sums[g] == b.sums[g])
            alike[found++] = g;
    if (found < 2)
        return std::nullopt;
    return wordGroupFiling(a, alike[0], alike[1]);
}

// Whether two keys lie within the distance: equal legal forms, words
// measured. Equal filing hashes alone prove neither.
bool within(const NearKeys::KeyText& a, const NearKeys::KeyText& b, int distance, const WordRule* rule)
{
    thread_local std::u32string one, other;
    if (a.forms != b.forms)
        return false;
    // Under a word rule, word by word: a misspelt word may stand elsewhere
    // among the others, so the texts may be far apart character by character.
    if (rule) {
        ChangedWord changed[2];
        return wordEdits(a.words, b.words, distance, *rule, changed) <= distance;
    }
    decodeUtf8(a.words, one);
    decodeUtf8(b.words, other);
    return boundedEditDistance(one, other, distance) <= distance;
}

// Filings of a share of the keys, each in the bucket of its hash's top
// byte, every bucket with the same room. In a pass of several, only the
// filings of the pass's share of the texts, known from the unfinished hash
// by one multiplication: finishing it costs more, and most filings are of
// other passes.
struct Buckets {
    LargeBuffer memory;
    std::size_t room = 0;
    std::size_t passes = 1;
    std::size_t pass = 0;
    std::size_t count[256] = {};
    bool overflow = false;

    std::uint64_t* bucket(std::size_t b) const { return static_cast<std::uint64_t*>(memory.data()) + b * room; }
    void keep(std::uint32_t node, std::uint64_t unmixed)
    {
        if (passes > 1 && (((unmixed * 0x9E3779B97F4A7C15ull) >> 32) * passes) >> 32 != pass)
            return;
        const std::uint64_t hash = finalMix(unmixed);
        const auto b = static_cast<std::size_t>(hash >> 56);
        if (count[b] < room)
            bucket(b)[count[b]++] = (hash >> 32) << 32 | node;
        else
            overflow = true;
    }
};

// Room for half as many filings again; out of line, so that filing a
// text, which runs for every deletion, stays small enough to inline.
template <typename Filings>
[[gnu::noinline]] void grow(Filings& filings)
{
    filings.resize(filings.size() + filings.size() / 2 + 1);
}

// One thread's own groups (0 for a root, else the parent's number + 1),
// so it measures no pair it has already joined.
struct Forest {
    explicit Forest(std::size_t nodes) : parent(nodes, 0) {}
    std::uint32_t root(std::uint32_t n)
    {
        while (parent[n] != 0) {
            const std::uint32_t up = parent[n] - 1;
            if (parent[up] != 0)
                parent[n] = parent[up]; // halve the path
            n = up;
        }
        return n;
    }
    std::vector<std::uint32_t> parent;
};

// Pairs of keys found within the distance, each a 64-bit word (the smaller
// key's number high), in an open-addressing table: a pair shares several
// deleted texts, and is measured at the first.
class PairSet {
public:
    // Whether the pair was in; it is from now on.
    bool insert(std::uint32_t a, std::uint32_t b)
    {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        const std::uint64_t pair = std::uint64_t{std::min(a, b)} << 32 | std::max(a, b);
        for (std::size_t at = slotOf(pair);; at = (at + 1) & (slots_.size() - 1)) {
            if (slots_[at] == pair)
                return true;
            if (slots_[at] == empty) {
                slots_[at] = pair;
                ++count_;
                return false;
            }
        }
    }
    bool contains(std::uint32_t a, std::uint32_t b) const
    {
        if (slots_.empty())
            return false;
        const std::uint64_t pair = std::uint64_t{std::min(a, b)} << 32 | std::max(a, b);
        for (std::size_t at = slotOf(pair);; at = (at + 1) & (slots_.size() - 1)) {
            if (slots_[at] == pair)
                return true;
            if (slots_[at] == empty)
                return false;
        }
    }

private:
    // No pair is a key with itself, so this one never comes.
    static constexpr std::uint64_t empty = 0;
    std::size_t slotOf(std::uint64_t pair) const { return finalMix(pair) & (slots_.size() - 1); }
    void grow()
    {
        std::vector<std::uint64_t> old(std::max<std::size_t>(1024, 2 * slots_.size()), empty);
        old.swap(slots_);
        for (const std::uint64_t pair : old)
            if (pair != empty)
                for (std::size_t at = slotOf(pair);; at = (at + 1) & (slots_.size() - 1))
                    if (slots_[at] == empty) {
                        slots_[at] = pair;
                        break;
                    }
    }
    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};

} // namespace

NearKeys::NearKeys(
    int distance, std::size_t filingsPerSlice, std::size_t filingsAtOnce, unsigned threads, std::size_t deletionsUpTo)
    : distance_(distance), filingsPerSlice_(std::max<std::size_t>(1, filingsPerSlice)), filingsAtOnce_(filingsAtOnce),
      threads_(std::clamp(threads, 1u, 64u)),
      // Segments of a character at least.
      deletionsUpTo_(std::max<std::size_t>(deletionsUpTo, segmentCount + 1))
{
}

void NearKeys::add(std::uint32_t node, std::size_t characters, std::string_view words)
{
    if (distance_ == segmentDistance && characters + 1 >= deletionsUpTo_) {
        segmentNodes_.push_back(node);
        static const std::size_t perKey = segmentFilingsPerKey();
        segmentFilingsTotal_ += perKey;
        if (characters > deletionsUpTo_)
            return;
    }
    const std::size_t filings = wordRule_ && distance_ <= 2 ? deletedTextsByWords(words, distance_, *wordRule_)
                                                            : deletedTexts(characters, distance_);
    nodes_.push_back(node);
    filingCounts_.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(filings, UINT32_MAX)));
    filingsTotal_ += filings;
}

bool NearKeys::nearPairsAtOnce(const KeyTexts& texts, const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
    const std::function<void(std::uint32_t, std::uint32_t)>& near)
{
    // The filings of a pass, in one pass over the keys, each written straight
    // into the bucket of its hash's top byte (room for an eighth more than
    // an even share), a share of the keys on each thread; then the buckets
    // sorted and measured, a share of them on each thread. Where the filings
    // are more than filingsAtOnce_, each pass keeps a share of them only,
    // all the keys filed again in every pass. A bucket that
    // overflows (texts shared by very many keys) leaves it to the slices.
    // A thread costs about as much as filing a thousand texts.
    const auto parts = static_cast<unsigned>(std::clamp<std::size_t>(filingsTotal_ / 1024, 1, threads_));
    // Beyond 256 passes a bucket's room would be mostly its margin: the
    // slices keep to their bound.
    const std::size_t passes = (filingsTotal_ + filingsAtOnce_ - 1) / filingsAtOnce_;
    if (passes > 256)
        return false;
    // The keys in runs of about equal filings, however their lengths lie.
    std::vector<std::size_t> firstKey{0};
    for (std::size_t k = 0, filed = 0; k < nodes_.size() && firstKey.size() < parts; ++k) {
        filed += filingCounts_[k];
        if (filed * parts >= filingsTotal_ * firstKey.size())
            firstKey.push_back(k + 1);
    }
    firstKey.resize(parts + 1, nodes_.size());
    std::vector<Buckets> shares(parts);
    std::size_t held = 0;
    for (unsigned t = 0; t < parts; ++t) {
        std::size_t filings = 0;
        for (std::size_t k = firstKey[t]; k < firstKey[t + 1]; ++k)
            filings += filingCounts_[k];
        // An even share, an eighth more, and a margin for chance that a
        // few filings need not fill with untouched pages.
        const std::size_t even = filings / passes / 256;
        shares[t].room = even + even / 8 + 4 * static_cast<std::size_t>(std::sqrt(static_cast<double>(even))) + 32;
        shares[t].memory = LargeBuffer(256 * shares[t].room * sizeof(std::uint64_t));
        shares[t].passes = passes;
        held += 256 * shares[t].room;
    }
    mostFilingsHeld_ = std::max(mostFilingsHeld_, held);
    const WordRule* const rule = wordRule();

    std::uint32_t nodeCount = 0;
    for (const std::uint32_t node : nodes_)
        nodeCount = std::max(nodeCount, node + 1);
    // What each measuring thread has joined or found, over all passes.
    std::vector<Forest> forests(parts, Forest(everyPair_ ? 0 : nodeCount));
    std::vector<PairSet> founds(parts);
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> pairs(parts);
    std::vector<std::size_t> measuredBy(parts, 0);
    for (std::size_t pass = 0; pass < passes; ++pass) {
        for (Buckets& share : shares) {
            share.pass = pass;
            std::fill(std::begin(share.count), std::end(share.count), 0);
        }
        onThreads(parts, [&](unsigned t) {
            Buckets& share = shares[t];
            std::u32string text;
            for (std::size_t k = firstKey[t]; k < firstKey[t + 1]; ++k) {
                const std::uint32_t node = nodes_[k];
                fileKey(
                    texts(node), distance_, text, [&](std::uint64_t unmixed) { share.keep(node, unmixed); },
                    rule);
            }
        });
        for (const Buckets& share : shares)
            if (share.overflow)
                return false;

        onThreads(parts, [&](unsigned t) {
            Forest& forest = forests[t];
            PairSet& found = founds[t];
            std::vector<std::uint64_t> filings, spare;
            std::vector<std::uint32_t> nodes;
            for (std::size_t bucket = 256 * t / parts; bucket < 256 * (t + 1) / parts; ++bucket) {
                // The bucket's filings from every share, a key's side by side.
                filings.clear();
                for (const Buckets& share : shares)
                    filings.insert(filings.end(), share.bucket(bucket), share.bucket(bucket) + share.count[bucket]);
                const std::size_t count = filings.size();
                sortBucketByHash(filings.data(), count, spare);
                // A run of one hash, its keys each once (a key filed twice under
                // one text, "aab" without either a, counts once), measured
                // pairwise but for those this thread has joined.
                for (std::size_t run = 0; run < count;) {
                    std::size_t end = run + 1;
                    while (end < count && (filings[end] >> 32) == (filings[run] >> 32))
                        ++end;
                    if (end - run > 1) {
                        nodes.clear();
                        for (std::size_t i = run; i < end; ++i)
                            nodes.push_back(static_cast<std::uint32_t>(filings[i]));
                        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
                        for (std::size_t x = 1; x < nodes.size(); ++x)
                            for (std::size_t y = 0; y < x; ++y) {
                                if (everyPair_) {
                                    if (!found.contains(nodes[x], nodes[y]) && !joined(nodes[x], nodes[y])
                                        && (++measuredBy[t], within(texts(nodes[y]), texts(nodes[x]), distance_, rule))) {
                                        found.insert(nodes[x], nodes[y]);
                                        pairs[t].emplace_back(
                                            std::min(nodes[x], nodes[y]), std::max(nodes[x], nodes[y]));
                                    }
                                    continue;
                                }
                                const std::uint32_t a = forest.root(nodes[y]), b = forest.root(nodes[x]);
                                if (a != b && (++measuredBy[t], within(texts(nodes[y]), texts(nodes[x]), distance_, rule))) {
                                    forest.parent[std::max(a, b)] = std::min(a, b) + 1;
                                    pairs[t].emplace_back(nodes[y], nodes[x]);
                                }
                            }
                    }
                    run = end;
                }
            }
        });
    }
    shares.clear();
    forests.clear();
    founds.clear();
    for (const std::size_t count : measuredBy)
        measured_ += count;
    if (everyPair_) {
        // A pair shares several deleted texts, perhaps in buckets of both threads.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> all;
        for (auto& found : pairs) {
            all.insert(all.end(), found.begin(), found.end());
            found = {};
        }
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        pairs.assign(1, std::move(all));
    }
    for (const auto& found : pairs)
        for (const auto& [a, b] : found)
            if (!joined(a, b))
                near(a, b);
    return true;
}

void NearKeys::nearPairsBySlices(const KeyTexts& texts,
    const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
    const std::function<void(std::uint32_t, std::uint32_t)>& near)
{
    const auto slices =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, (filingsTotal_ + filingsPerSlice_ - 1) / filingsPerSlice_));
    using Filings = std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>>;
    const bool fewSlices = slices <= 8;
    Filings filings(std::min(filingsTotal_, filingsTotal_ / slices + filingsTotal_ / slices / 16 + 1024)), spare;
    std::u32string text;
    const WordRule* const rule = wordRule();
    PairSet found; // with every pair: those reported
    for (std::uint32_t slice = 0; slice < slices; ++slice) {
        std::size_t kept = 0;
        for (const std::uint32_t node : nodes_) {
            const KeyText key = texts(node);
            // This runs for every deletion in every slice; the slice by
            // multiplying, not dividing. Among a few slices, every filing is
            // written and kept by counting it, without a branch to
            // mispredict; among many, a filing of another slice is known
            // from its hash before it is finished, by one multiplication.
            // Room is made as filings are kept, not for all a key makes: a
            // long key's would be many times a slice.
            fileKey(key, distance_, text, [&](std::uint64_t unmixed) {
                if (fewSlices) {
                    if (kept == filings.size()) [[unlikely]]
                        grow(filings);
                    const std::uint64_t hash = finalMix(unmixed);
                    filings[kept] = (hash >> 32) << 32 | node;
                    kept += ((hash >> 32) * slices) >> 32 == slice;
                } else if ((((unmixed * 0x9E3779B97F4A7C15ull) >> 32) * slices) >> 32 == slice) {
                    if (kept == filings.size()) [[unlikely]]
                        grow(filings);
                    filings[kept++] = (finalMix(unmixed) >> 32) << 32 | node;
                }
            }, rule);
        }
        mostFilingsHeld_ = std::max(mostFilingsHeld_, filings.size());
        // Sorted by hash, four passes of a byte each, keeping the order of
        // equal hashes: a key filed twice under one text ("aab" without
        // either a) counts once, its filings having come one after the other.
        if (spare.size() < kept)
            spare.resize(kept);
        for (int shift = 32; shift < 64; shift += 8) {
            std::size_t counts[257] = {};
            for (std::size_t i = 0; i < kept; ++i)
                ++counts[((filings[i] >> shift) & 0xFF) + 1];
            if (counts[((kept == 0 ? 0 : filings[0] >> shift) & 0xFF) + 1] == kept)
                continue; // every filing has this byte alike
            for (int d = 0; d < 256; ++d)
                counts[d + 1] += counts[d];
            for (std::size_t i = 0; i < kept; ++i)
                spare[counts[(filings[i] >> shift) & 0xFF]++] = filings[i];
            filings.swap(spare);
        }
        const std::size_t count = static_cast<std::size_t>(
            std::unique(filings.begin(), filings.begin() + static_cast<std::ptrdiff_t>(kept)) - filings.begin());
        // Keys filed under one text differ from it by a few deletions each,
        // so a run is short (bounded by the alphabet and the key length, not
        // by the table); its members are measured pairwise.
        for (std::size_t run = 0; run < count;) {
            std::size_t end = run + 1;
            while (end < count && (filings[end] >> 32) == (filings[run] >> 32))
                ++end;
            for (std::size_t a = run + 1; a < end; ++a)
                for (std::size_t b = run; b < a; ++b) {
                    const auto one = static_cast<std::uint32_t>(filings[b]);
                    const auto other = static_cast<std::uint32_t>(filings[a]);
                    if (everyPair_ && found.contains(one, other))
                        continue;
                    if (!joined(one, other) && (++measured_, within(texts(one), texts(other), distance_, rule))) {
                        if (everyPair_)
                            found.insert(one, other);
                        near(one, other);
                    }
                }
            run = end;
        }
    }
}

void NearKeys::nearPairsBySegments(const KeyTexts& texts,
    const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
    const std::function<void(std::uint32_t, std::uint32_t)>& near)
{
    // A filing: the top 31 bits of its hash, then whether it looks a
    // segment up, then the key's place in segmentNodes_; sorted by the
    // upper half, a run of one hash has its segments first and the texts
    // looking them up after.
    const auto slices = static_cast<std::uint32_t>(
        std::max<std::size_t>(1, (segmentFilingsTotal_ + filingsPerSlice_ - 1) / filingsPerSlice_));
    const auto sliceOf = [slices](std::uint64_t hash) {
        return static_cast<std::uint32_t>(((hash >> 32) * slices) >> 32);
    };
    std::vector<std::uint64_t> filings(
        std::min(segmentFilingsTotal_, segmentFilingsTotal_ / slices + segmentFilingsTotal_ / slices / 16 + 1024)),
        spare;
    std::u32string text;
    const WordRule* const rule = wordRule();
    // Under a word rule, each key's groups, worked out once.
    std::vector<WordGroupSums> groups;
    if (rule)
        for (const std::uint32_t node : segmentNodes_)
            groups.push_back(wordGroupSums(texts(node)));
    for (std::uint32_t slice = 0; slice < slices; ++slice) {
        std::size_t kept = 0;
        for (std::uint32_t place = 0; place < segmentNodes_.size(); ++place) {
            const auto keep = [&](std::uint64_t hash, bool looking) {
                if (sliceOf(hash) != slice)
                    return;
                if (kept == filings.size())
                    filings.resize(filings.size() + filings.size() / 2 + 1);
                filings[kept++] = (hash >> 33) << 33 | std::uint64_t{looking} << 32 | place;
            };
            if (rule)
                fileWordGroups(groups[place], keep);
            else
                fileSegments(texts(segmentNodes_[place]), deletionsUpTo_ - 1, text, keep);
        }
        mostFilingsHeld_ = std::max(mostFilingsHeld_, filings.size());
        // Equal filings, a key looking one text up in several places (as
        // "aaaa" does), come side by side and count once.
        sortByHash(filings.data(), kept, spare);
        const std::size_t count = static_cast<std::size_t>(
            std::unique(filings.begin(), filings.begin() + static_cast<std::ptrdiff_t>(kept)) - filings.begin());
        for (std::size_t run = 0; run < count;) {
            std::size_t looking = run;
            while (looking < count && (filings[looking] >> 33) == (filings[run] >> 33)
                && !(filings[looking] >> 32 & 1))
                ++looking;
            std::size_t end = looking;
            while (end < count && (filings[end] >> 33) == (filings[run] >> 33))
                ++end;
            for (std::size_t b = looking; b < end; ++b)
                for (std::size_t a = run; a < looking; ++a) {
                    const auto one = static_cast<std::uint32_t>(filings[a]);
                    const auto other = static_cast<std::uint32_t>(filings[b]);
                    if (one == other)
                        continue;
                    if (rule) {
                        // Word groups file and look up alike, so each pair
                        // comes both ways, and under every pair of groups
                        // the two keys have alike: it is measured once, the
                        // first way under the first of those.
                        if (one > other)
                            continue;
                        const std::optional<std::uint64_t> first = firstSharedFiling(groups[one], groups[other]);
                        if (!first || (*first >> 33) != (filings[run] >> 33) || sliceOf(*first) != slice)
                            continue;
                    }
                    const std::uint32_t nodeOne = segmentNodes_[one], nodeOther = segmentNodes_[other];
                    if (!joined(nodeOne, nodeOther)
                        && (++measured_, within(texts(nodeOne), texts(nodeOther), segmentDistance, rule)))
                        near(nodeOne, nodeOther);
                }
            run = end;
        }
    }
}

void NearKeys::forEachNearPair(const KeyTexts& texts, const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
    const std::function<void(std::uint32_t, std::uint32_t)>& near)
{
    mostFilingsHeld_ = 0;
    measured_ = 0;
    if (!nodes_.empty() && !(filingsAtOnce_ > 0 && nearPairsAtOnce(texts, joined, near)))
        nearPairsBySlices(texts, joined, near);
    if (!segmentNodes_.empty())
        nearPairsBySegments(texts, joined, near);
}

} // namespace kontrola::check::match
