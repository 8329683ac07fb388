// Period lists from the set of (owner group, period group) pairs that occur; the period groups
// are already in code-point order, so no text is compared here.
#include "processing/period_lists.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace vantoro {

namespace {

// The periods of each owner group, each a list of period groups in ascending order.
std::vector<std::vector<std::uint32_t>> periods_per_owner(const key_groups& owners,
                                                          const key_groups& periods) {
    const std::size_t rows = owners.row_group.size();
    const std::uint64_t owner_count = owners.size(), period_count = periods.size();
    std::vector<std::vector<std::uint32_t>> result(owner_count);
    auto counts = [&](std::size_t row) {
        const auto o = owners.row_group[row], p = periods.row_group[row];
        return !owners.is_missing(o) && !periods.is_missing(p);
    };

    // A bit per possible pair when that costs at most a byte per row (the usual case: a few
    // thousand stores and a dozen periods); a hash set of the pairs that occur otherwise.
    if (owner_count * period_count <= 8 * std::max<std::uint64_t>(rows, 1u << 16)) {
        std::vector<std::uint64_t> bits((owner_count * period_count + 63) / 64);
        for (std::size_t row = 0; row < rows; ++row) {
            if (!counts(row)) continue;
            const std::uint64_t i = owners.row_group[row] * period_count + periods.row_group[row];
            bits[i / 64] |= std::uint64_t{1} << (i % 64);
        }
        for (std::uint64_t o = 0; o < owner_count; ++o)
            for (std::uint64_t p = 0; p < period_count; ++p) {
                const std::uint64_t i = o * period_count + p;
                if (bits[i / 64] >> (i % 64) & 1) result[o].push_back(static_cast<std::uint32_t>(p));
            }
        return result;
    }

    std::unordered_set<std::uint64_t> pairs;
    for (std::size_t row = 0; row < rows; ++row)
        if (counts(row))
            pairs.insert(std::uint64_t{owners.row_group[row]} << 32 | periods.row_group[row]);
    std::vector<std::uint64_t> sorted(pairs.begin(), pairs.end());
    std::sort(sorted.begin(), sorted.end());
    for (auto pair : sorted) result[pair >> 32].push_back(static_cast<std::uint32_t>(pair));
    return result;
}

}  // namespace

period_lists build_period_lists(const key_groups& owners, const key_groups& periods) {
    const auto per_owner = periods_per_owner(owners, periods);
    text_store_builder builder;
    period_lists lists;
    lists.of_group.reserve(owners.size());
    std::string joined;
    for (std::size_t o = 0; o < owners.size(); ++o) {
        if (owners.is_missing(o)) {
            lists.of_group.push_back(text_cell::missing());
            continue;
        }
        joined.clear();
        bool first = true;
        for (auto p : per_owner[o]) {
            if (!first) joined += "; ";
            joined += periods.text(p);
            first = false;
        }
        lists.of_group.push_back({static_cast<std::uint32_t>(builder.append(joined)),
                                  static_cast<std::uint32_t>(joined.size())});
    }
    lists.store = builder.finish();
    return lists;
}

}  // namespace vantoro
