// Averages with their +-10% band, the sort by average, and the three summary tables.
#include "processing/summaries/summaries.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <tuple>

namespace vantoro {

namespace {

constexpr double lower_band = 0.9;
constexpr double higher_band = 1.1;

// The values at `positions`, in that order, in a `values` (a text column's cells are made
// straight in their own type, with no copy afterwards).
template <typename T, typename values = std::vector<T>, typename F>
values pick(const std::vector<std::uint32_t>& positions, F value_at) {
    values out;
    out.reserve(positions.size());
    for (auto p : positions) out.push_back(value_at(p));
    return out;
}

std::vector<double> scaled(const std::vector<double>& values, double factor) {
    std::vector<double> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = values[i] * factor;
    return out;
}

// Ranks of the average bands: +inf, finite, -inf, missing.
int band_of(double average) {
    if (std::isnan(average)) return 3;
    if (std::isinf(average)) return average > 0 ? 0 : 2;
    return 1;
}

column key_column(const text_key_index& keys, const std::vector<std::uint32_t>& ids) {
    return column::text(keys.store(),
                        pick<text_cell, text_cells>(ids, [&](std::uint32_t id) { return keys.key(id); }));
}

column period_column(const period_lists& lists, const std::vector<std::uint32_t>& owner_ids) {
    return column::text(lists.store, pick<text_cell, text_cells>(
                                         owner_ids, [&](std::uint32_t id) { return lists.of_owner[id]; }));
}

// A summary by one key, sorted by average; `with_band` adds "Est_Low" and "Est_High".
report_table build_key_summary(const char* key_name, const text_key_index& keys,
                               const std::vector<group_totals>& totals, const period_lists& periods,
                               bool with_band) {
    // Ids in group order, then sorted by average (stable, so ties stay in group order).
    const std::vector<std::uint32_t>& grouped = keys.group_order();
    const std::vector<double> averages = pick<double>(grouped, [&](std::uint32_t id) {
        return average_per_unit(totals[id].royalty.sum, totals[id].units.sum);
    });
    const std::vector<std::uint32_t> by_average = order_by_average(averages);
    const std::vector<std::uint32_t> ids =
        pick<std::uint32_t>(by_average, [&](std::uint32_t i) { return grouped[i]; });
    const std::vector<double> sorted_averages =
        pick<double>(by_average, [&](std::uint32_t i) { return averages[i]; });

    report_table table;
    table.add_column(key_name, key_column(keys, ids));
    table.add_column("Total_Units", column::numbers(pick<double>(
                                        ids, [&](std::uint32_t id) { return totals[id].units.sum; })));
    table.add_column("Total_Royalty", column::numbers(pick<double>(
                                          ids, [&](std::uint32_t id) { return totals[id].royalty.sum; })));
    table.add_column("Avg_Royalty_Per_Play", column::numbers(sorted_averages));
    if (with_band) {
        table.add_column("Est_Low", column::numbers(scaled(sorted_averages, lower_band)));
        table.add_column("Est_High", column::numbers(scaled(sorted_averages, higher_band)));
    }
    table.add_column("Sales Period", period_column(periods, ids));
    return table;
}

}  // namespace

std::vector<std::uint32_t> order_by_average(const std::vector<double>& averages) {
    std::vector<std::uint32_t> order(averages.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        const double a = averages[x], b = averages[y];
        const int band_a = band_of(a), band_b = band_of(b);
        if (band_a != band_b) return band_a < band_b;
        return band_a == 1 && a > b;
    });
    return order;
}

report_table build_store_summary(const summary_groups& groups, const period_lists& store_periods) {
    return build_key_summary("Store Name", groups.stores, groups.store_totals, store_periods, true);
}

report_table build_region_summary(const summary_groups& groups, const period_lists& region_periods) {
    return build_key_summary("Sales Region", groups.regions, groups.region_totals, region_periods,
                             false);
}

report_table build_detail_ext(const summary_groups& groups, const period_lists& store_periods) {
    // Each key's rank in its own group order makes the combinations' order a comparison of
    // numbers: by store, then type, then region, a missing key after the others.
    const auto store_rank = ranks_of(groups.stores.group_order());
    const auto type_rank = ranks_of(groups.types.group_order());
    const auto region_rank = ranks_of(groups.regions.group_order());
    std::vector<std::uint32_t> order(groups.detail_keys.size());
    std::iota(order.begin(), order.end(), 0u);
    auto bits_for = [](std::size_t n) { return static_cast<unsigned>(std::bit_width(n)); };
    const unsigned type_bits = bits_for(type_rank.size()), region_bits = bits_for(region_rank.size());
    if (bits_for(store_rank.size()) + type_bits + region_bits <= 64) {
        // The three ranks packed into one number sort as the triple does, and far faster.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(order.size());
        for (std::uint32_t d = 0; d < keyed.size(); ++d) {
            const auto [s, t, r] = groups.detail_keys[d];
            keyed[d] = {(std::uint64_t{store_rank[s]} << type_bits | type_rank[t]) << region_bits | region_rank[r], d};
        }
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    } else {
        auto ranked = [&](std::uint32_t d) {
            const auto [s, t, r] = groups.detail_keys[d];
            return std::tuple(store_rank[s], type_rank[t], region_rank[r]);
        };
        std::sort(order.begin(), order.end(),
                  [&](std::uint32_t x, std::uint32_t y) { return ranked(x) < ranked(y); });
    }

    auto key_ids = [&](std::size_t which) {
        return pick<std::uint32_t>(order, [&](std::uint32_t d) { return groups.detail_keys[d][which]; });
    };
    const std::vector<std::uint32_t> stores = key_ids(0), types = key_ids(1), regions = key_ids(2);
    const std::vector<double> averages = pick<double>(order, [&](std::uint32_t d) {
        const group_totals& totals = groups.detail_totals[d];
        return average_per_unit(totals.royalty.sum, totals.units.sum);
    });

    report_table table;
    table.add_column("Store Name", key_column(groups.stores, stores));
    table.add_column("Sales Type", key_column(groups.types, types));
    table.add_column("Sales Period", period_column(store_periods, stores));
    table.add_column("Sales Region", key_column(groups.regions, regions));
    table.add_column("Avg Royalty", column::numbers(averages));
    table.add_column("Higher Royalty", column::numbers(scaled(averages, higher_band)));
    table.add_column("Lower Royalty", column::numbers(scaled(averages, lower_band)));
    return table;
}

}  // namespace vantoro
