// The store, detail and region summaries: how much royalty one unit earns, per store, per store
// x sales type x region, and per region.
#pragma once

#include <cstdint>
#include <vector>

#include "processing/summaries/period_lists.h"
#include "processing/report_table.h"
#include "processing/summaries/summary_groups.h"

namespace vantoro {

// Royalty per unit: total royalty / total units in IEEE double arithmetic, so a zero unit total
// gives an infinite average of the royalty's sign, and 0 / 0 gives NaN (a missing average).
inline double average_per_unit(double total_royalty, double total_units) {
    return total_royalty / total_units;
}

// Positions of `averages`, largest first: +inf before every finite average, -inf after them and
// missing (NaN) averages last of all. Equal averages, and the missing ones, keep their relative
// order (the sort is stable), so they stay in group order.
std::vector<std::uint32_t> order_by_average(const std::vector<double>& averages);

// "Store Name", "Total_Units", "Total_Royalty", "Avg_Royalty_Per_Play", "Est_Low", "Est_High",
// "Sales Period": one row per store (the missing store included), sorted by average.
report_table build_store_summary(const summary_groups& groups, const period_lists& store_periods);

// "Store Name", "Sales Type", "Sales Period", "Sales Region", "Avg Royalty", "Higher Royalty",
// "Lower Royalty": one row per combination of store, type and region that occurs, in group order
// (by store, then type, then region). Every row of a store carries the store's whole period list.
report_table build_detail_ext(const summary_groups& groups, const period_lists& store_periods);

// "Sales Region", "Total_Units", "Total_Royalty", "Avg_Royalty_Per_Play", "Sales Period": one row
// per region (the missing region included), sorted by average.
report_table build_region_summary(const summary_groups& groups, const period_lists& region_periods);

}  // namespace vantoro
