#include "check/match/SimilarFinder.h"

#include "check/match/FingerprintBatch.h"

namespace kontrola::check::match {

namespace {

std::size_t characterCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace

SimilarFinder::SimilarFinder(std::string_view company, bool identity, int distance, std::size_t minimumKeyLength)
    : company_(company), identity_(identity), minimumKeyLength_(minimumKeyLength), nearKeys_(distance)
{
}

std::uint32_t SimilarFinder::root(std::uint32_t node)
{
    while (parent_[node] != node) {
        parent_[node] = parent_[parent_[node]]; // halve the path
        node = parent_[node];
    }
    return node;
}

// The earlier node becomes the root, though any would do: groups are
// reported by their first record, found at the end.
void SimilarFinder::join(std::uint32_t a, std::uint32_t b)
{
    a = root(a);
    b = root(b);
    if (a == b)
        return;
    if (a < b)
        parent_[b] = a;
    else
        parent_[a] = b;
}

void SimilarFinder::addKey(std::string_view name, std::string_view key, std::size_t wordsSize, std::uint64_t hash)
{
    const KeyGroups::Group group = nodes_.see(key, hash, key);
    const std::uint32_t node = group.number;
    if (group.added) {
        const std::string_view stored = group.text;
        nodeKeys_.push_back(stored);
        parent_.push_back(node);
        const std::string_view words = stored.substr(0, wordsSize);
        // The legal forms follow the words and a blank, when there are both.
        const std::size_t formsStart = wordsSize < stored.size() ? wordsSize + (wordsSize ? 1 : 0) : stored.size();
        if (characterCount(words) >= minimumKeyLength_)
            nearKeys_.add(node, words, stored.substr(formsStart));
    }
    const std::string_view stored = names_.store(name);
    records_.push_back(Record{stored.data(), static_cast<std::uint32_t>(stored.size()), node});
}

void SimilarFinder::add(std::string_view name, const RecordIdentity& record, Report&)
{
    if (!fingerprinter_.make(name, key_))
        return;
    addKey(name, key_.text, key_.wordsSize, ByteKeyTable::hash(key_.text));
    if (identity_)
        identities_.push_back(record);
}

std::unique_ptr<NamePreparer> SimilarFinder::preparer() const
{
    // Records that keep their identity go one by one.
    return identity_ ? nullptr : std::make_unique<FingerprintPreparer>();
}

void SimilarFinder::addMany(std::span<const std::string_view> names, const PreparedNames& prepared,
    std::uint64_t firstPosition, Report& report)
{
    const bool walked = !identity_
        && fingerprints_.forEach(names, prepared, [this](std::uint64_t hash) { nodes_.prefetch(hash); },
            [&](std::size_t j, std::string_view key, std::size_t wordsSize, std::uint64_t hash) {
                addKey(names[j], key, wordsSize, hash);
            });
    if (!walked)
        RepeatFinder::addMany(names, firstPosition, report);
}

void SimilarFinder::finish(Report& report)
{
    nearKeys_.forEachNearPair([this](std::uint32_t a, std::uint32_t b) { return root(a) == root(b); },
        [this](std::uint32_t a, std::uint32_t b) { join(a, b); });

    constexpr std::uint32_t none = 0xFFFFFFFFu;
    std::vector<std::uint32_t> firstRecord(nodeKeys_.size(), none);
    for (std::size_t r = 0; r < records_.size(); ++r) {
        std::uint32_t& first = firstRecord[root(records_[r].node)];
        if (first == none) {
            first = static_cast<std::uint32_t>(r);
            continue;
        }
        const Record& firstOne = records_[first];
        const Record& later = records_[r];
        Repeat repeat{company_, std::string_view(firstOne.name, firstOne.nameSize),
            std::string_view(later.name, later.nameSize)};
        if (identity_) {
            repeat.firstRecord = &identities_[first];
            repeat.record = &identities_[r];
        }
        repeat.match = "similar";
        repeat.group = nodeKeys_[firstOne.node];
        report.add(repeat);
    }
}

std::size_t SimilarFinder::memoryUsed() const
{
    return nodes_.memoryUsed() + names_.reserved() + nodeKeys_.capacity() * 16
        + parent_.capacity() * 4 + records_.capacity() * sizeof(Record);
}

} // namespace kontrola::check::match
