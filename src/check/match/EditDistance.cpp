#include "check/match/EditDistance.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kontrola::check::match {

int boundedEditDistance(std::u32string_view a, std::u32string_view b, int limit)
{
    const int la = static_cast<int>(a.size());
    const int lb = static_cast<int>(b.size());
    const int over = limit + 1;
    if (std::abs(la - lb) > limit)
        return over;
    // Row i holds the distances of a's first i characters to b's first j,
    // for j within the band; outside it counts as too far.
    thread_local std::vector<int> previous, current;
    previous.assign(static_cast<std::size_t>(lb) + 1, over);
    current.assign(static_cast<std::size_t>(lb) + 1, over);
    for (int j = 0; j <= std::min(lb, limit); ++j)
        previous[static_cast<std::size_t>(j)] = j;
    for (int i = 1; i <= la; ++i) {
        const int low = std::max(1, i - limit);
        const int high = std::min(lb, i + limit);
        // Only the cells next to the band are read beside it: clearing the
        // whole row would make two long texts cost the product of their
        // lengths.
        current[0] = i <= limit ? i : over;
        current[static_cast<std::size_t>(low - 1)] = low > 1 ? over : current[0];
        if (high < lb)
            current[static_cast<std::size_t>(high + 1)] = over;
        int best = current[0];
        for (int j = low; j <= high; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            const int substitute = previous[uj - 1] + (a[static_cast<std::size_t>(i - 1)] == b[uj - 1] ? 0 : 1);
            const int value = std::min({substitute, previous[uj] + 1, current[uj - 1] + 1, over});
            current[uj] = value;
            best = std::min(best, value);
        }
        if (best > limit)
            return over;
        std::swap(previous, current);
    }
    return std::min(previous[static_cast<std::size_t>(lb)], over);
}

} // namespace kontrola::check::match
