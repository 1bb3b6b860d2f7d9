#pragma once
#include "check/match/FingerprintGroups.h"
#include "check/match/WordEdits.h"
#include "check/memory/HugePageAllocator.h"

#include <cstdint>
#include <vector>

namespace kontrola::check::match {

// Similar mode's groups of the fingerprints `nodes` holds: by node, the
// node heading its similar group. Each fingerprint group, in the order
// they came, joins the nearest earlier group whose first fingerprint lies
// within `distance` edits of one of its own (the earliest of the nearest),
// or heads its own; groups are never joined further, so no chain of names
// each near the next makes one group. Edits are counted as wordEdits
// counts them, under `rule`, and a word counts as misspelt only where one
// of its two spellings is found in no other group's fingerprints: two words
// both used by other subjects are two names ("Gordan" / "Gordana"). Near
// fingerprints are found on up to `threads` threads.
HugeVector<std::uint32_t> similarGroups(const FingerprintGroups& nodes, int distance, const WordRule& rule,
    unsigned threads);

} // namespace kontrola::check::match
