// Group totals, averages with their +-10% band, and the sort by average.
#include "processing/summaries.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vantoro {

namespace {

constexpr double lower_band = 0.9;
constexpr double higher_band = 1.1;

struct group_totals {
    std::vector<double> units, royalty;
};

// Sums in row order, so each total is the plain left-to-right sum of the group's values.
group_totals sum_by_group(const std::vector<std::uint32_t>& row_group, std::size_t group_count,
                          const column& units, const column& royalty) {
    group_totals totals{std::vector<double>(group_count, 0.0), std::vector<double>(group_count, 0.0)};
    const std::vector<double>& u = units.values();
    const std::vector<double>& r = royalty.values();
    for (std::size_t row = 0; row < row_group.size(); ++row) {
        totals.units[row_group[row]] += u[row];
        totals.royalty[row_group[row]] += r[row];
    }
    return totals;
}

std::vector<double> averages_of(const group_totals& totals) {
    std::vector<double> averages(totals.units.size());
    for (std::size_t g = 0; g < averages.size(); ++g)
        averages[g] = average_per_unit(totals.royalty[g], totals.units[g]);
    return averages;
}

std::vector<double> scaled(const std::vector<double>& values, double factor) {
    std::vector<double> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = values[i] * factor;
    return out;
}

// The values at `positions`, in that order.
template <typename T>
std::vector<T> pick(const std::vector<T>& values, const std::vector<std::uint32_t>& positions) {
    std::vector<T> out;
    out.reserve(positions.size());
    for (auto p : positions) out.push_back(values[p]);
    return out;
}

column pick_keys(const key_groups& groups, const std::vector<std::uint32_t>& positions) {
    return column::text(groups.store, pick(groups.keys, positions));
}

column pick_periods(const period_lists& lists, const std::vector<std::uint32_t>& owner_groups) {
    return column::text(lists.store, pick(lists.of_group, owner_groups));
}

// Ranks of the average bands: +inf, finite, -inf, missing.
int band_of(double average) {
    if (std::isnan(average)) return 3;
    if (std::isinf(average)) return average > 0 ? 0 : 2;
    return 1;
}

// A summary of one key, sorted by average; `with_band` adds "Est_Low" and "Est_High".
report_table build_key_summary(const char* key_name, const key_groups& groups,
                               const period_lists& periods, const column& units,
                               const column& royalty, bool with_band) {
    const group_totals totals = sum_by_group(groups.row_group, groups.size(), units, royalty);
    const std::vector<double> averages = averages_of(totals);
    const std::vector<std::uint32_t> order = order_by_average(averages);
    const std::vector<double> sorted_averages = pick(averages, order);

    report_table table;
    table.add_column(key_name, pick_keys(groups, order));
    table.add_column("Total_Units", column::numbers(pick(totals.units, order)));
    table.add_column("Total_Royalty", column::numbers(pick(totals.royalty, order)));
    table.add_column("Avg_Royalty_Per_Play", column::numbers(sorted_averages));
    if (with_band) {
        table.add_column("Est_Low", column::numbers(scaled(sorted_averages, lower_band)));
        table.add_column("Est_High", column::numbers(scaled(sorted_averages, higher_band)));
    }
    table.add_column("Sales Period", pick_periods(periods, order));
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

report_table build_store_summary(const key_groups& stores, const period_lists& store_periods,
                                 const column& units, const column& royalty) {
    return build_key_summary("Store Name", stores, store_periods, units, royalty, true);
}

report_table build_region_summary(const key_groups& regions, const period_lists& region_periods,
                                  const column& units, const column& royalty) {
    return build_key_summary("Sales Region", regions, region_periods, units, royalty, false);
}

report_table build_detail_ext(const key_groups& stores, const key_groups& types,
                              const key_groups& regions, const period_lists& store_periods,
                              const column& units, const column& royalty) {
    const combined_groups groups = combine_groups(stores, types, regions);
    const group_totals totals = sum_by_group(groups.row_group, groups.size(), units, royalty);
    const std::vector<double> averages = averages_of(totals);

    report_table table;
    table.add_column("Store Name", pick_keys(stores, groups.first));
    table.add_column("Sales Type", pick_keys(types, groups.second));
    table.add_column("Sales Period", pick_periods(store_periods, groups.first));
    table.add_column("Sales Region", pick_keys(regions, groups.third));
    table.add_column("Avg Royalty", column::numbers(averages));
    table.add_column("Higher Royalty", column::numbers(scaled(averages, higher_band)));
    table.add_column("Lower Royalty", column::numbers(scaled(averages, lower_band)));
    return table;
}

}  // namespace vantoro
