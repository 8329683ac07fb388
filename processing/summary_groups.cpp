// The one pass over the rows behind all three summaries: a hash look-up per key and row, and no
// array per row (fresh memory is what a large report costs most on our machines).
#include "processing/summary_groups.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

namespace vantoro {

namespace {

using combination = std::array<std::uint32_t, 3>;

// Adds one row to the totals of group `id`, growing the totals when the id is new.
inline void add_to(std::vector<group_totals>& totals, std::uint32_t id, double units, double royalty) {
    if (id == totals.size()) totals.emplace_back();
    totals[id].units.add(units);
    totals[id].royalty.add(royalty);
}

inline std::uint64_t pair_of(std::uint32_t owner, std::uint32_t period) {
    return std::uint64_t{owner} << 32 | period;
}

}  // namespace

summary_groups gather_summary_groups(const column& stores, const column& types,
                                     const column& regions, const column& periods,
                                     const column& units, const column& royalty) {
    summary_groups g{text_key_index(stores), text_key_index(types, true), text_key_index(regions),
                     text_key_index(periods), {}, {}, {}, {}, {}, {}};
    absl::flat_hash_map<combination, std::uint32_t> detail_ids;
    absl::flat_hash_set<std::uint64_t> store_periods, region_periods;

    const double* unit_values = units.values().data();
    const double* royalty_values = royalty.values().data();
    const std::size_t rows = units.size();
    for (std::size_t row = 0; row < rows; ++row) {
        const std::uint32_t s = g.stores.id_of_row(row);
        const std::uint32_t t = g.types.id_of_row(row);
        const std::uint32_t r = g.regions.id_of_row(row);
        const std::uint32_t p = g.periods.id_of_row(row);
        const double u = unit_values[row], y = royalty_values[row];

        add_to(g.store_totals, s, u, y);
        add_to(g.region_totals, r, u, y);
        const combination key{s, t, r};
        auto [it, inserted] =
            detail_ids.try_emplace(key, static_cast<std::uint32_t>(g.detail_keys.size()));
        if (inserted) g.detail_keys.push_back(key);
        add_to(g.detail_totals, it->second, u, y);

        if (!g.periods.is_missing(p)) {
            if (!g.stores.is_missing(s)) store_periods.insert(pair_of(s, p));
            if (!g.regions.is_missing(r)) region_periods.insert(pair_of(r, p));
        }
    }
    g.store_periods.assign(store_periods.begin(), store_periods.end());
    g.region_periods.assign(region_periods.begin(), region_periods.end());
    return g;
}

}  // namespace vantoro
