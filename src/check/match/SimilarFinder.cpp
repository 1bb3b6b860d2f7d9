#include "check/match/SimilarFinder.h"

#include <unicode/utf8.h>

namespace kontrola::check::match {

namespace {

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

void SimilarFinder::add(std::string_view name, const RecordIdentity& record, Report&)
{
    if (!fingerprinter_.make(name, key_))
        return;
    std::uint32_t node = 0;
    if (const auto found = nodes_.find(key_.text); found != nodes_.end()) {
        node = found->second;
    } else {
        node = static_cast<std::uint32_t>(nodeKeys_.size());
        const std::string_view stored = arena_.store(key_.text);
        nodes_.emplace(stored, node);
        nodeKeys_.push_back(stored);
        parent_.push_back(node);
        decode(key_.words(), characters_);
        if (characters_.size() >= minimumKeyLength_)
            nearKeys_.add(node, characters_, key_.forms());
    }
    const std::string_view stored = arena_.store(name);
    records_.push_back(Record{stored.data(), static_cast<std::uint32_t>(stored.size()), node});
    if (identity_)
        identities_.push_back(record);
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
    return arena_.reserved() + nodes_.size() * 40 + nodes_.bucket_count() * 8 + nodeKeys_.capacity() * 16
        + parent_.capacity() * 4 + records_.capacity() * sizeof(Record) + nearKeys_.memoryUsed();
}

} // namespace kontrola::check::match
