#include "check/match/SimilarGroups.h"

#include "check/exact/ByteKeyTable.h"
#include "check/match/NearKeys.h"
#include "check/match/Utf8Text.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <string>
#include <string_view>
#include <tuple>

namespace kontrola::check::match {

namespace {

template <typename Visit>
void forEachWord(std::string_view words, Visit visit)
{
    while (!words.empty()) {
        const std::size_t blank = words.find(' ');
        visit(words.substr(0, blank));
        if (blank == std::string_view::npos)
            break;
        words.remove_prefix(blank + 1);
    }
}

// Runs work(0) and work(1), the second on a thread of its own when
// `threads` allows and one can be started; the first failure is thrown
// here once both have ended.
template <typename Work>
void inTwo(unsigned threads, const Work& work)
{
    std::exception_ptr failure;
    std::thread other;
    if (threads > 1) {
        try {
            other = std::thread([&] {
                try {
                    work(1);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
        }
    }
    std::exception_ptr here;
    try {
        work(0);
        if (!other.joinable())
            work(1);
    } catch (...) {
        here = std::current_exception();
    }
    if (other.joinable())
        other.join();
    if (here)
        std::rethrow_exception(here);
    if (failure)
        std::rethrow_exception(failure);
}

// Each fingerprint's words apart, as splitForEdits puts them: those an
// edit may fall on, and the rest with the legal forms, which must be equal.
// Written in two halves, each on a thread of its own: the reading is over
// by now, so the second processor is free.
class EditTexts {
public:
    EditTexts(const FingerprintGroups& nodes, const WordRule& rule, unsigned threads) : ends_(nodes.size())
    {
        const std::uint32_t count = nodes.size();
        // A thread costs about as much as writing a few thousand keys' texts.
        half_ = threads > 1 && count >= 20000 ? count / 2 : count;
        inTwo(half_ < count ? threads : 1, [&](int part) {
            const std::uint32_t first = part == 0 ? 0 : half_, last = part == 0 ? half_ : count;
            HugeString& texts = texts_[part];
            // A key's texts take its bytes and a separator at most.
            texts.reserve(nodes.keyBytes() / (half_ == count ? 1 : 2) + (last - first));
            for (std::uint32_t n = first; n < last; ++n) {
                const KeyGroups::Group node = nodes.node(n);
                const std::size_t wordsSize = node.tag;
                const std::string_view key = node.key;
                const std::size_t formsStart = wordsSize < key.size() ? wordsSize + (wordsSize ? 1 : 0) : key.size();
                const std::size_t editable =
                    appendForEdits(key.substr(0, wordsSize), key.substr(formsStart), rule, texts);
                ends_[n] = {texts.size(), static_cast<std::uint32_t>(editable)};
            }
        });
    }
    // Safe from several threads at once.
    NearKeys::KeyText operator()(std::uint32_t n) const
    {
        const int part = n >= half_;
        const std::size_t start = n == (part == 0 ? 0 : half_) ? 0 : ends_[n - 1].end;
        const std::string_view text = std::string_view(texts_[part]).substr(start, ends_[n].end - start);
        return {text.substr(0, ends_[n].editable), text.substr(ends_[n].editable)};
    }

private:
    struct End {
        std::size_t end; // of the key's texts in its half's
        std::uint32_t editable; // the editable words' size
    };
    HugeString texts_[2];
    HugeVector<End> ends_;
    std::uint32_t half_ = 0; // the first key of the second half
};

// By editable word, the one group whose fingerprints have it, or `several`.
// An open-addressing table of the words where they lie in the texts, which
// outlive it: a table has a few hundred thousand distinct words, and a
// node-based map cost a tenth of the whole similar step.
class WordGroups {
public:
    static constexpr std::uint32_t several = 0xFFFFFFFFu;

    WordGroups(const FingerprintGroups& nodes, const EditTexts& texts)
    {
        slots_.resize(1024);
        for (std::uint32_t n = 0; n < nodes.size(); ++n) {
            const std::uint32_t group = nodes.groupOf(n);
            forEachWord(texts(n).words, [&](std::string_view word) {
                Slot& slot = slots_[placeOf(word, ByteKeyTable::hash(word))];
                if (slot.word.data() == nullptr) {
                    slot = {word, group};
                    if (++count_ * 2 > slots_.size())
                        grow();
                } else if (slot.group != group) {
                    slot.group = several;
                }
            });
        }
    }
    bool rare(std::string_view word) const
    {
        const Slot& slot = slots_[placeOf(word, ByteKeyTable::hash(word))];
        return slot.word.data() != nullptr && slot.group != several;
    }
    bool rareWordIn(std::string_view words) const
    {
        bool found = false;
        forEachWord(words, [&](std::string_view word) { found = found || rare(word); });
        return found;
    }

private:
    struct Slot {
        std::string_view word; // data() null: free
        std::uint32_t group = 0;
    };
    // The place of the word's slot, or of the free one where it would go.
    std::size_t placeOf(std::string_view word, std::uint64_t hash) const
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask)
            if (slots_[i].word.data() == nullptr || slots_[i].word == word)
                return i;
    }
    void grow()
    {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.word.data() != nullptr)
                slots_[placeOf(slot.word, ByteKeyTable::hash(slot.word))] = slot;
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

} // namespace

HugeVector<std::uint32_t> similarGroups(const FingerprintGroups& nodes, int distance, const WordRule& rule,
    unsigned threads)
{
    const std::uint32_t count = nodes.size();
    HugeVector<std::uint32_t> similar(count);
    for (std::uint32_t n = 0; n < count; ++n)
        similar[n] = nodes.groupOf(n);
    if (distance == 0 || count < 2)
        return similar;
    const EditTexts texts(nodes, rule, threads);
    const WordGroups wordGroups(nodes, texts);

    // A pair joins only where each misspelt word has a rare spelling, so
    // one of the two has a rare word; and only fingerprints with equal
    // fixed words and forms pair up. Only the fingerprints that may meet
    // another are filed.
    HugeVector<char> rare(count, 0);
    HugeVector<std::pair<std::uint64_t, std::uint32_t>> byFixed; // (fixed words' and forms' hash, node)
    byFixed.reserve(count);
    for (std::uint32_t n = 0; n < count; ++n) {
        const NearKeys::KeyText text = texts(n);
        if (text.words.empty())
            continue;
        rare[n] = wordGroups.rareWordIn(text.words);
        byFixed.emplace_back(ByteKeyTable::hash(text.forms), n);
    }
    // A run of equal hashes, of two or more with a rare word among them, is filed.
    std::sort(byFixed.begin(), byFixed.end());
    HugeVector<char> filed(count, 0);
    for (std::size_t run = 0; run < byFixed.size();) {
        std::size_t end = run + 1;
        bool anyRare = rare[byFixed[run].second];
        for (; end < byFixed.size() && byFixed[end].first == byFixed[run].first; ++end)
            anyRare = anyRare || rare[byFixed[end].second];
        if (end - run > 1 && anyRare)
            for (std::size_t i = run; i < end; ++i)
                filed[byFixed[i].second] = 1;
        run = end;
    }
    byFixed = {};
    NearKeys nearKeys(distance, 8u << 20, 24u << 20, threads);
    nearKeys.reportEveryPair();
    for (std::uint32_t n = 0; n < count; ++n)
        if (filed[n])
            nearKeys.add(n, characterCount(texts(n).words));
    filed = {};

    // The pairs within the distance word by word where the earlier of the
    // two groups' first fingerprint is one of them: (the later group, the
    // edits, that first fingerprint, the later group's fingerprint).
    struct Near {
        std::uint32_t group;
        std::uint32_t edits;
        std::uint32_t head;
        std::uint32_t node;
    };
    std::vector<Near> near;
    const auto cannotJoin = [&](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t groupA = nodes.groupOf(a), groupB = nodes.groupOf(b);
        return groupA == groupB || (groupA < groupB ? a != groupA : b != groupB) || (!rare[a] && !rare[b]);
    };
    ChangedWord changed[2];
    nearKeys.forEachNearPair([&texts](std::uint32_t n) { return texts(n); }, cannotJoin,
        [&](std::uint32_t a, std::uint32_t b) {
        if (cannotJoin(a, b))
            return;
        if (nodes.groupOf(a) > nodes.groupOf(b))
            std::swap(a, b);
        const int edits = wordEdits(texts(a).words, texts(b).words, distance, rule, changed);
        if (edits <= distance)
            near.push_back({nodes.groupOf(b), static_cast<std::uint32_t>(edits), a, b});
        });

    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        return std::tie(a.group, a.edits, a.head) < std::tie(b.group, b.edits, b.head);
    });
    const auto misspelt = [&](const ChangedWord& word) {
        return word.one.empty() || wordGroups.rare(word.one) || wordGroups.rare(word.other);
    };
    for (const Near& pair : near) {
        if (similar[pair.group] != pair.group || similar[pair.head] != pair.head)
            continue;
        changed[0] = changed[1] = {};
        wordEdits(texts(pair.head).words, texts(pair.node).words, distance, rule, changed);
        if (misspelt(changed[0]) && misspelt(changed[1]))
            similar[pair.group] = pair.head;
    }
    for (std::uint32_t n = 0; n < count; ++n)
        similar[n] = similar[nodes.groupOf(n)];
    return similar;
}

} // namespace kontrola::check::match
