#pragma once

namespace kontrola::check {

// How names are matched. Exact is the window's check: names equal ignoring
// case. The others find names that are the same subject written differently.
enum class MatchMode { Exact, Fingerprint, Similar };

// What one check is asked for beyond the window's defaults.
struct CheckOptions {
    MatchMode match = MatchMode::Exact;
    // Similar mode: the largest edit distance between two names' keys.
    int distance = 1;
    // Whether each repeat carries its two records' identity (position, key
    // values); off, the check reads the name column only.
    bool recordIdentity = false;
};

} // namespace kontrola::check
