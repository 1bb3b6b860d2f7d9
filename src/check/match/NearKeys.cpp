#include "check/match/NearKeys.h"

#include "check/match/EditDistance.h"
#include "check/match/FilingSort.h"

#include <unicode/utf8.h>

#include <algorithm>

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

void decode(std::string_view text, std::u32string& out)
{
    out.clear();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        out += static_cast<char32_t>(c < 0 ? 0xFFFD : c);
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

// Sorts the first `count` filings by their hash (the upper half), keeping
// the order of equal hashes: four passes of a byte each, through `spare`.
template <typename Filings>
void sortByHash(Filings& filings, std::size_t count, Filings& spare)
{
    if (spare.size() < count)
        spare.resize(count);
    for (int shift = 32; shift < 64; shift += 8) {
        std::size_t counts[257] = {};
        for (std::size_t i = 0; i < count; ++i)
            ++counts[((filings[i] >> shift) & 0xFF) + 1];
        if (counts[((count == 0 ? 0 : filings[0] >> shift) & 0xFF) + 1] == count)
            continue; // every filing has this byte alike
        for (int b = 0; b < 256; ++b)
            counts[b + 1] += counts[b];
        for (std::size_t i = 0; i < count; ++i)
            spare[counts[(filings[i] >> shift) & 0xFF]++] = filings[i];
        filings.swap(spare);
    }
}

} // namespace

NearKeys::NearKeys(int distance, std::size_t filingsPerSlice, std::size_t filingsAtOnce)
    : distance_(distance), filingsPerSlice_(std::max<std::size_t>(1, filingsPerSlice)), filingsAtOnce_(filingsAtOnce)
{
}

void NearKeys::add(std::uint32_t node, std::string_view words, std::string_view forms)
{
    keys_.push_back(Key{node, static_cast<std::uint32_t>(words.size()), words.data(), forms});
    std::size_t characters = 0; // keys are well-formed UTF-8: one lead byte a character
    for (const char c : words)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    filingsTotal_ += deletedTexts(characters, distance_);
}

void NearKeys::keep(std::uint32_t node, std::uint64_t hash)
{
    if (bucketed_) {
        // Straight into the bucket of the hash's top byte.
        const auto bucket = static_cast<std::size_t>(hash >> 56);
        std::size_t& count = bucketCount_[bucket];
        if (count < bucketRoom_)
            filings_[bucket * bucketRoom_ + count++] = (hash >> 32) << 32 | node;
        else
            overflow_ = true;
        return;
    }
    // Written whatever its slice and kept by counting it, without a branch
    // to mispredict: this runs for every deletion. The slice by
    // multiplying, not dividing.
    filings_[filingCount_] = (hash >> 32) << 32 | node;
    filingCount_ += ((hash >> 32) * slices_) >> 32 == slice_;
}

void NearKeys::file(const Key& key, std::uint32_t slice)
{
    slice_ = slice;
    std::uint64_t formsHash = 0x5A17;
    for (const char c : key.forms)
        formsHash = formsHash * base + static_cast<unsigned char>(c);
    decode(std::string_view(key.words, key.wordsSize), text_);
    const std::size_t n = text_.size();
    // Room for every filing of this key.
    if (const std::size_t room = filingCount_ + deletedTexts(n, distance_) + 1; !bucketed_ && filings_.size() < room)
        filings_.resize(std::max(room, filings_.size() + filings_.size() / 2));
    if (distance_ != 1) {
        keep(key.node, finalMix(textHash(text_) ^ formsHash));
        fileDeletionsSlowly(key.node, text_, 0, distance_, formsHash);
        return;
    }
    // One deletion, in linear time: the hash of the text without character
    // i is the prefix's hash shifted past the suffix, plus the suffix's hash.
    thread_local std::vector<std::uint64_t> prefix, suffix, power;
    if (prefix.size() < n + 1) {
        prefix.resize(n + 1);
        suffix.resize(n + 1);
        power.resize(n + 1);
    }
    prefix[0] = 0;
    suffix[n] = 0;
    power[0] = 1;
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] * base + text_[i] + 1;
        power[i + 1] = power[i] * base;
    }
    for (std::size_t i = n; i-- > 0;)
        suffix[i] = (text_[i] + 1) * power[n - 1 - i] + suffix[i + 1];
    keep(key.node, finalMix(prefix[n] ^ formsHash));
    for (std::size_t i = 0; i < n; ++i)
        keep(key.node, finalMix((prefix[i] * power[n - 1 - i] + suffix[i + 1]) ^ formsHash));
}

void NearKeys::fileDeletionsSlowly(std::uint32_t node, std::u32string& text, std::size_t from, int left,
    std::uint64_t formsHash)
{
    if (left == 0)
        return;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char32_t removed = text[i];
        text.erase(i, 1);
        keep(node, finalMix(textHash(text) ^ formsHash));
        fileDeletionsSlowly(node, text, i, left - 1, formsHash);
        text.insert(i, 1, removed);
    }
}

bool NearKeys::nearPairsAtOnce(const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
    const std::function<bool(std::uint32_t, std::uint32_t)>& measure,
    const std::function<void(std::uint32_t, std::uint32_t)>& near)
{
    // Every filing at once, in one pass over the keys, each written straight
    // into the bucket of its hash's top byte (room for an eighth more than
    // an even share); then each bucket sorted on its own. A bucket that
    // overflows (texts shared by very many keys) leaves it to the slices.
    bucketRoom_ = filingsTotal_ / 256 + filingsTotal_ / 2048 + 256;
    filings_.assign(256 * bucketRoom_, 0);
    std::fill(std::begin(bucketCount_), std::end(bucketCount_), 0);
    overflow_ = false;
    bucketed_ = true;
    for (const Key& key : keys_)
        file(key, 0);
    bucketed_ = false;
    if (overflow_) {
        filings_.clear();
        return false;
    }
    std::vector<std::uint64_t> spare;
    std::vector<std::uint32_t> nodes;
    for (std::size_t bucket = 0; bucket < 256; ++bucket) {
        std::uint64_t* filings = filings_.data() + bucket * bucketRoom_;
        const std::size_t count = bucketCount_[bucket];
        sortBucketByHash(filings, count, spare);
        // A run of one hash, its keys each once (a key filed twice under
        // one text, "aab" without either a, counts once), measured pairwise.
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
                    for (std::size_t y = 0; y < x; ++y)
                        if (!joined(nodes[y], nodes[x]) && measure(nodes[y], nodes[x]))
                            near(nodes[y], nodes[x]);
            }
            run = end;
        }
    }
    filings_.clear();
    filings_.shrink_to_fit();
    return true;
}

void NearKeys::forEachNearPair(const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
    const std::function<void(std::uint32_t, std::uint32_t)>& near)
{
    // Keys by node, to measure a pair.
    std::vector<std::uint32_t> keyOf;
    for (std::uint32_t i = 0; i < keys_.size(); ++i) {
        if (keyOf.size() <= keys_[i].node)
            keyOf.resize(keys_[i].node + 1, 0);
        keyOf[keys_[i].node] = i;
    }
    const std::function<bool(std::uint32_t, std::uint32_t)> measure = [&](std::uint32_t one, std::uint32_t other) {
        const Key& a = keys_[keyOf[one]];
        const Key& b = keys_[keyOf[other]];
        decode(std::string_view(a.words, a.wordsSize), text_);
        decode(std::string_view(b.words, b.wordsSize), other_);
        return boundedEditDistance(text_, other_, distance_) <= distance_;
    };

    if (filingsTotal_ <= filingsAtOnce_ && nearPairsAtOnce(joined, measure, near))
        return;
    slices_ = static_cast<std::uint32_t>(std::max<std::size_t>(1, (filingsTotal_ + filingsPerSlice_ - 1) / filingsPerSlice_));
    filings_.resize(std::min(filingsTotal_, filingsTotal_ / slices_ + filingsTotal_ / slices_ / 16 + 1024));
    Filings spare;
    for (std::uint32_t slice = 0; slice < slices_; ++slice) {
        filingCount_ = 0;
        for (const Key& key : keys_)
            file(key, slice);
        sortByHash(filings_, filingCount_, spare);
        // A key filed twice under one text ("aab" without either a) counts
        // once: its filings came one after the other and stayed so.
        const std::size_t count =
            static_cast<std::size_t>(std::unique(filings_.begin(), filings_.begin() + static_cast<std::ptrdiff_t>(filingCount_)) - filings_.begin());
        // Keys filed under one text differ from it by a few deletions each,
        // so a run is short (bounded by the alphabet and the key length, not
        // by the table); its members are measured pairwise.
        for (std::size_t run = 0; run < count;) {
            std::size_t end = run + 1;
            while (end < count && (filings_[end] >> 32) == (filings_[run] >> 32))
                ++end;
            for (std::size_t a = run + 1; a < end; ++a)
                for (std::size_t b = run; b < a; ++b) {
                    const auto one = static_cast<std::uint32_t>(filings_[b]);
                    const auto other = static_cast<std::uint32_t>(filings_[a]);
                    if (!joined(one, other) && measure(one, other))
                        near(one, other);
                }
            run = end;
        }
    }
    filings_.clear();
    filings_.shrink_to_fit();
}

} // namespace kontrola::check::match
