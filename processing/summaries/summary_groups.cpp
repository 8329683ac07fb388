// The pass over the rows behind all three summaries. It runs over blocks of rows in two phases,
// so that each phase's hash maps stay in the processor's cache: the first looks up the keys and
// adds up stores and regions, the second adds up the store x type x region combinations, which
// are too many to share the cache with the rest. No array per row is allocated (fresh memory is
// what a large report costs most on our machines).
#include "processing/summaries/summary_groups.h"

#include "processing/summaries/id_pair_set.h"
#include "processing/row_progress.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cstdint>

namespace vantoro {

namespace {

constexpr std::size_t block_rows = 16 * 1024;

// Adds one row to the totals of group `id`, growing the totals when the id is new.
inline void add_to(std::vector<group_totals>& totals, std::uint32_t id, double units, double royalty) {
    if (id == totals.size()) totals.emplace_back();
    totals[id].units.add(units);
    totals[id].royalty.add(royalty);
    ++totals[id].rows;
}

inline std::uint64_t pack(std::uint32_t high, std::uint32_t low) { return std::uint64_t{high} << 32 | low; }

}  // namespace

summary_groups gather_summary_groups(const column& stores, const column& types,
                                     const column& regions, const column& periods,
                                     const column& units, const column& royalty,
                                     work_progress* progress) {
    summary_groups g{text_key_index(stores), text_key_index(types, true), text_key_index(regions),
                     text_key_index(periods), {}, {}, {}, mapped_array<std::uint32_t>(units.size()), {}, {}, {}, {}};
    // (type, region) pairs get small ids of their own, so that a combination packs into 64 bits
    // as store << 32 | pair.
    absl::flat_hash_map<std::uint64_t, std::uint32_t> type_region_ids;
    std::vector<std::uint64_t> type_regions;  // by pair id
    absl::flat_hash_map<std::uint64_t, group_totals> combinations;
    id_pair_set store_periods(units.size()), region_periods(units.size());

    const double* unit_values = units.values().data();
    const double* royalty_values = royalty.values().data();
    const std::size_t rows = units.size();
    std::vector<std::uint64_t> block_combinations(std::min(rows, block_rows));
    for (std::size_t begin = 0; begin < rows; begin += block_rows) {
        step_rows(progress, begin);
        const std::size_t end = std::min(rows, begin + block_rows);
        for (std::size_t row = begin; row < end; ++row) {
            const std::uint32_t s = g.stores.id_of_row(row);
            const std::uint32_t t = g.types.id_of_row(row);
            const std::uint32_t r = g.regions.id_of_row(row);
            const std::uint32_t p = g.periods.id_of_row(row);
            add_to(g.store_totals, s, unit_values[row], royalty_values[row]);
            add_to(g.region_totals, r, unit_values[row], royalty_values[row]);
            add_to(g.period_totals, p, unit_values[row], royalty_values[row]);
            g.row_stores.push_back(s);
            if (!g.periods.is_missing(p)) {
                if (!g.stores.is_missing(s)) store_periods.insert(s, p);
                if (!g.regions.is_missing(r)) region_periods.insert(r, p);
            }
            auto [pair, inserted] =
                type_region_ids.try_emplace(pack(t, r), static_cast<std::uint32_t>(type_regions.size()));
            if (inserted) type_regions.push_back(pack(t, r));
            block_combinations[row - begin] = pack(s, pair->second);
        }
        for (std::size_t row = begin; row < end; ++row) {
            group_totals& totals = combinations[block_combinations[row - begin]];
            totals.units.add(unit_values[row]);
            totals.royalty.add(royalty_values[row]);
            ++totals.rows;
        }
    }

    g.detail_keys.reserve(combinations.size());
    g.detail_totals.reserve(combinations.size());
    for (const auto& [key, totals] : combinations) {
        const std::uint64_t type_region = type_regions[static_cast<std::uint32_t>(key)];
        g.detail_keys.push_back({static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(type_region >> 32),
                                 static_cast<std::uint32_t>(type_region)});
        g.detail_totals.push_back(totals);
    }
    set_done(progress, rows);
    g.store_periods = store_periods.pairs();
    g.region_periods = region_periods.pairs();
    return g;
}

}  // namespace vantoro
