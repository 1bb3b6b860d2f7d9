#pragma once
#include "check/PreparedNames.h"
#include "check/match/Fingerprint.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kontrola::check::match {

// The fingerprints of a batch of names, made on the reading thread.
class FingerprintBatch final : public PreparedNames {
public:
    struct Item {
        std::uint32_t start = 0;
        std::uint32_t size = 0;
        std::uint32_t wordsSize = 0;
        bool made = false; // false for a name that folds to nothing
    };

    std::string_view key(std::size_t i) const { return std::string_view(text).substr(items[i].start, items[i].size); }

    std::string text;
    std::vector<Item> items;
};

// Makes fingerprints with a fingerprinter of its own, so its caches are
// its own thread's.
class FingerprintPreparer final : public NamePreparer {
public:
    std::unique_ptr<PreparedNames> newBatch() const override { return std::make_unique<FingerprintBatch>(); }
    void prepare(std::span<const std::string_view> names, PreparedNames& batch) override;

private:
    Fingerprinter fingerprinter_;
};

} // namespace kontrola::check::match
