#include "check/match/NearKeys.h"

#include "check/match/EditDistance.h"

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

} // namespace

NearKeys::NearKeys(int distance) : distance_(distance) {}

void NearKeys::file(std::uint32_t node, std::uint64_t hash)
{
    filings_.push_back((hash >> 32) << 32 | node);
}

void NearKeys::add(std::uint32_t node, std::u32string_view words, std::string_view forms)
{
    std::uint64_t formsHash = 0x5A17;
    for (const char c : forms)
        formsHash = formsHash * base + static_cast<unsigned char>(c);
    if (starts_.size() <= node)
        starts_.resize(node + 1, 0);
    starts_[node] = (static_cast<std::uint64_t>(characters_.size()) << 32) | words.size();
    characters_.append(words);

    nodeFilingsStart_ = filings_.size();
    if (distance_ == 1) {
        fileDeletions(node, words, formsHash);
    } else {
        std::u32string text(words);
        file(node, finalMix(textHash(text) ^ formsHash));
        fileDeletionsSlowly(node, text, 0, distance_, formsHash);
    }
    // A key filed twice under one text ("aab" without either a) is filed once.
    std::sort(filings_.begin() + static_cast<std::ptrdiff_t>(nodeFilingsStart_), filings_.end());
    filings_.erase(std::unique(filings_.begin() + static_cast<std::ptrdiff_t>(nodeFilingsStart_), filings_.end()),
        filings_.end());
}

// One deletion, in linear time: the hash of the text without character i is
// the prefix's hash shifted past the suffix, plus the suffix's hash.
void NearKeys::fileDeletions(std::uint32_t node, std::u32string_view words, std::uint64_t formsHash)
{
    const std::size_t n = words.size();
    thread_local std::vector<std::uint64_t> prefix, suffix, power;
    prefix.assign(n + 1, 0);
    suffix.assign(n + 1, 0);
    power.assign(n + 1, 1);
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] * base + words[i] + 1;
        power[i + 1] = power[i] * base;
    }
    for (std::size_t i = n; i-- > 0;)
        suffix[i] = (words[i] + 1) * power[n - 1 - i] + suffix[i + 1];
    file(node, finalMix(prefix[n] ^ formsHash));
    for (std::size_t i = 0; i < n; ++i)
        file(node, finalMix((prefix[i] * power[n - 1 - i] + suffix[i + 1]) ^ formsHash));
}

void NearKeys::fileDeletionsSlowly(std::uint32_t node, std::u32string& text, std::size_t from, int left,
    std::uint64_t formsHash)
{
    if (left == 0)
        return;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char32_t removed = text[i];
        text.erase(i, 1);
        file(node, finalMix(textHash(text) ^ formsHash));
        fileDeletionsSlowly(node, text, i, left - 1, formsHash);
        text.insert(i, 1, removed);
    }
}

std::u32string_view NearKeys::wordsOf(std::uint32_t node) const
{
    const std::uint64_t where = starts_[node];
    return std::u32string_view(characters_.data() + (where >> 32), where & 0xFFFFFFFFu);
}

void NearKeys::forEachNearPair(const std::function<bool(std::uint32_t, std::uint32_t)>& joined,
    const std::function<void(std::uint32_t, std::uint32_t)>& near)
{
    std::sort(filings_.begin(), filings_.end());
    // Keys filed under one text differ from it by a few deletions each, so a
    // run is short (bounded by the alphabet and the key length, not by the
    // table); its members are measured pairwise.
    for (std::size_t run = 0; run < filings_.size();) {
        std::size_t end = run + 1;
        while (end < filings_.size() && (filings_[end] >> 32) == (filings_[run] >> 32))
            ++end;
        for (std::size_t a = run + 1; a < end; ++a)
            for (std::size_t b = run; b < a; ++b) {
                const auto one = static_cast<std::uint32_t>(filings_[b]);
                const auto other = static_cast<std::uint32_t>(filings_[a]);
                if (joined(one, other))
                    continue;
                if (boundedEditDistance(wordsOf(one), wordsOf(other), distance_) <= distance_)
                    near(one, other);
            }
        run = end;
    }
    filings_.clear();
    filings_.shrink_to_fit();
}

std::size_t NearKeys::memoryUsed() const
{
    return filings_.capacity() * 8 + characters_.capacity() * sizeof(char32_t) + starts_.capacity() * 8;
}

} // namespace kontrola::check::match
