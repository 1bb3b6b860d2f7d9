#include "check/match/SimilarGroups.h"

#include "check/exact/ByteKeyTable.h"
#include "check/match/NearKeys.h"
#include "check/match/Utf8Text.h"
#include "engine/Error.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <string>
#include <optional>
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

// A fingerprint's words and its legal forms.
struct KeyParts {
    std::string_view words;
    std::string_view forms;
};
KeyParts keyParts(const FingerprintGroups& nodes, std::uint32_t n)
{
    const KeyGroups::Group node = nodes.node(n);
    const std::size_t wordsSize = node.tag;
    const std::string_view key = node.key;
    const std::size_t formsStart = wordsSize < key.size() ? wordsSize + (wordsSize ? 1 : 0) : key.size();
    return {key.substr(0, wordsSize), key.substr(formsStart)};
}

// The words of the fingerprints that may meet another apart, as
// appendForEdits puts them: those an edit may fall on, and the rest with
// the legal forms, which must be equal. Only those few are written: a
// table's other fingerprints would cost a pass writing every key again.
class EditTexts {
public:
    // `filed`: the nodes to write, in their order.
    EditTexts(const FingerprintGroups& nodes, const WordRule& rule, std::vector<std::uint32_t> filed)
        : nodes_(std::move(filed))
    {
        for (const std::uint32_t n : nodes_) {
            const KeyParts parts = keyParts(nodes, n);
            const std::size_t editable = appendForEdits(parts.words, parts.forms, rule, texts_);
            ends_.push_back({texts_.size(), editable});
        }
    }
    // The nodes written, numbered from 0 in their order: the near keys are
    // filed by these places, so a key's text is read straight off.
    std::uint32_t size() const { return static_cast<std::uint32_t>(nodes_.size()); }
    std::uint32_t node(std::uint32_t place) const { return nodes_[place]; }
    // Safe from several threads at once.
    NearKeys::KeyText at(std::uint32_t place) const
    {
        const End& end = ends_[place];
        const std::size_t start = place == 0 ? 0 : ends_[place - 1].end;
        const std::string_view text = std::string_view(texts_).substr(start, end.end - start);
        return {text.substr(0, end.editable), text.substr(end.editable)};
    }
    // Of a node written.
    NearKeys::KeyText operator()(std::uint32_t n) const
    {
        return at(static_cast<std::uint32_t>(std::lower_bound(nodes_.begin(), nodes_.end(), n) - nodes_.begin()));
    }

private:
    struct End {
        std::size_t end; // of the node's texts in texts_
        std::size_t editable; // the editable words' size
    };
    std::vector<std::uint32_t> nodes_;
    std::string texts_;
    std::vector<End> ends_; // by place in nodes_
};

// By editable word, the one group whose fingerprints have it, or `several`.
// An open-addressing table of the words where they lie in the keys, which
// outlive it: a table has a few hundred thousand distinct words, and a
// node-based map cost a tenth of the whole similar step.
class WordGroups {
public:
    static constexpr std::uint32_t several = 0xFFFFFFFFu;

    // Files the editable words of fingerprints [first, last), and calls
    // fixed(n, hash) for each of them with an editable word: the hash of
    // its other words and its legal forms, as appendForEdits writes them
    // after its editable words.
    template <typename Fixed>
    WordGroups(const FingerprintGroups& nodes, std::uint32_t first, std::uint32_t last, const WordRule& rule,
        Fixed fixed)
    {
        slots_.resize(1024);
        std::vector<std::string_view> fixedWords;
        std::string rest;
        for (std::uint32_t n = first; n < last; ++n) {
            const std::uint32_t group = nodes.groupOf(n);
            const KeyParts parts = keyParts(nodes, n);
            fixedWords.clear();
            bool editable = false;
            forEachWord(parts.words, [&](std::string_view word) {
                if (!editableWord(word, rule)) {
                    fixedWords.push_back(word);
                    return;
                }
                editable = true;
                file(word, group);
            });
            if (!editable)
                continue;
            rest.clear();
            appendFixedForEdits(fixedWords, parts.forms, rest);
            fixed(n, ByteKeyTable::hash(rest));
        }
    }
    // Files the words another table filed, as if this one had filed them.
    void merge(const WordGroups& other)
    {
        for (const Slot& slot : other.slots_)
            if (slot.data != nullptr)
                file(slot.word(), slot.group);
    }
    bool rare(std::string_view word) const
    {
        const Slot& slot = slots_[placeOf(word, ByteKeyTable::hash(word))];
        return slot.data != nullptr && slot.group != several;
    }
    // Whether a fingerprint's words have an editable word that is rare.
    bool rareWordIn(std::string_view words, const WordRule& rule) const
    {
        bool found = false;
        forEachWord(words, [&](std::string_view word) { found = found || (editableWord(word, rule) && rare(word)); });
        return found;
    }

private:
    // Sixteen bytes: a table of a million rare names has a few million words.
    struct Slot {
        const char* data = nullptr; // null: free
        std::uint32_t size = 0;
        std::uint32_t group = 0;
        std::string_view word() const { return {data, size}; }
    };
    void file(std::string_view word, std::uint32_t group)
    {
        Slot& slot = slots_[placeOf(word, ByteKeyTable::hash(word))];
        if (slot.data == nullptr) {
            if (word.size() > UINT32_MAX)
                throw engine::Error("A subject name is too long");
            slot = {word.data(), static_cast<std::uint32_t>(word.size()), group};
            if (++count_ * 2 > slots_.size())
                grow();
        } else if (slot.group != group) {
            slot.group = several;
        }
    }
    // The place of the word's slot, or of the free one where it would go.
    std::size_t placeOf(std::string_view word, std::uint64_t hash) const
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask)
            if (slots_[i].data == nullptr || slots_[i].word() == word)
                return i;
    }
    void grow()
    {
        HugeVector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.data != nullptr)
                slots_[placeOf(slot.word(), ByteKeyTable::hash(slot.word()))] = slot;
    }
    HugeVector<Slot> slots_;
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
    // A pair joins only where each misspelt word has a rare spelling, so
    // one of the two has a rare word; and only fingerprints with equal
    // fixed words and forms pair up. Only the fingerprints that may meet
    // another are filed. Each half of the fingerprints is read on a thread
    // of its own (the reading is over, so the second processor is free),
    // and the halves' words and hashes put together.
    using ByFixed = HugeVector<std::pair<std::uint64_t, std::uint32_t>>; // (fixed words' and forms' hash, node)
    // A thread costs about as much as reading a few thousand keys.
    const std::uint32_t half = threads > 1 && count >= 20000 ? count / 2 : count;
    std::optional<WordGroups> words[2];
    ByFixed byFixed[2];
    inTwo(half < count ? threads : 1, [&](int part) {
        const std::uint32_t first = part == 0 ? 0 : half, last = part == 0 ? half : count;
        byFixed[part].reserve(last - first);
        words[part].emplace(nodes, first, last, rule,
            [&](std::uint32_t n, std::uint64_t hash) { byFixed[part].emplace_back(hash, n); });
        std::sort(byFixed[part].begin(), byFixed[part].end());
    });
    WordGroups& wordGroups = *words[0];
    if (words[1]) {
        wordGroups.merge(*words[1]);
        words[1].reset();
    }
    // The runs of equal hashes, the two halves' together: the fingerprints
    // in runs of two or more may meet; whether each has a rare word is
    // read in their order, on two threads.
    std::vector<std::uint32_t> run;
    const auto forEachRun = [&](const auto& visit) {
        const ByFixed &one = byFixed[0], &other = byFixed[1];
        for (std::size_t i = 0, j = 0; i < one.size() || j < other.size();) {
            const std::uint64_t hash =
                j == other.size() || (i < one.size() && one[i].first < other[j].first) ? one[i].first : other[j].first;
            run.clear();
            for (; i < one.size() && one[i].first == hash; ++i)
                run.push_back(one[i].second);
            for (; j < other.size() && other[j].first == hash; ++j)
                run.push_back(other[j].second);
            visit(run);
        }
    };
    HugeVector<char> rare(count, 0);
    forEachRun([&](const std::vector<std::uint32_t>& nodesOfRun) {
        for (const std::uint32_t n : nodesOfRun)
            rare[n] = nodesOfRun.size() > 1;
    });
    inTwo(half < count ? threads : 1, [&](int part) {
        const std::uint32_t first = part == 0 ? 0 : half, last = part == 0 ? half : count;
        for (std::uint32_t n = first; n < last; ++n)
            if (rare[n])
                rare[n] = wordGroups.rareWordIn(keyParts(nodes, n).words, rule);
    });
    // A run with a rare word among them is filed.
    std::vector<std::uint32_t> filed;
    forEachRun([&](const std::vector<std::uint32_t>& nodesOfRun) {
        if (nodesOfRun.size() > 1
            && std::any_of(nodesOfRun.begin(), nodesOfRun.end(), [&](std::uint32_t n) { return rare[n] != 0; }))
            filed.insert(filed.end(), nodesOfRun.begin(), nodesOfRun.end());
    });
    byFixed[0] = {};
    byFixed[1] = {};
    run = {};
    std::sort(filed.begin(), filed.end());
    const EditTexts texts(nodes, rule, filed);
    // Passes of 8 million filings (72 MB): a million names of words no
    // other name has (4 to 20 times that many filings) stay under 400 MB
    // at both distances; more per pass saved little time.
    NearKeys nearKeys(distance, 8u << 20, 8u << 20, threads);
    nearKeys.reportEveryPair();
    nearKeys.deleteOnlyAsWordsAllow(rule);
    for (std::uint32_t place = 0; place < texts.size(); ++place)
        nearKeys.add(place, characterCount(texts.at(place).words), texts.at(place).words);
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
    nearKeys.forEachNearPair([&texts](std::uint32_t place) { return texts.at(place); },
        [&](std::uint32_t a, std::uint32_t b) { return cannotJoin(texts.node(a), texts.node(b)); },
        [&](std::uint32_t placeA, std::uint32_t placeB) {
        std::uint32_t a = texts.node(placeA), b = texts.node(placeB);
        if (cannotJoin(a, b))
            return;
        if (nodes.groupOf(a) > nodes.groupOf(b)) {
            std::swap(a, b);
            std::swap(placeA, placeB);
        }
        const int edits = wordEdits(texts.at(placeA).words, texts.at(placeB).words, distance, rule, changed);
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
