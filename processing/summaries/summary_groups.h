// The groups and totals that the store, detail and region summaries are built from, gathered in
// one pass over the kept rows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "processing/mapped_array.h"
#include "processing/summaries/compensated_sum.h"
#include "processing/summaries/key_index.h"
#include "processing/summaries/narrow_ids.h"
#include "processing/report_table.h"
#include "processing/work_progress.h"

namespace vantoro {

struct group_totals {
    compensated_sum units, royalty;
    std::uint32_t rows = 0;
};

// Ids are first-seen ids of the key indexes; nothing here is in group order yet.
struct summary_groups {
    text_key_index stores, types, regions, periods;
    std::vector<group_totals> store_totals;   // by store id
    std::vector<group_totals> region_totals;  // by region id
    std::vector<group_totals> period_totals;  // by period id
    // The store id of each row, for the checks that look at the rows of each store; in memory of
    // its own, released once those checks are done.
    narrow_ids row_stores;
    // The region id of each row, likewise, for the checks that look at the rows of each region.
    narrow_ids row_regions;
    // Each combination of store, sales type and region that occurs: its (store, type, region) ids
    // and totals, by combination id.
    mapped_array<std::array<std::uint32_t, 3>> detail_keys;
    mapped_array<group_totals> detail_totals;
    // The (store id, period id) and (region id, period id) pairs that occur on rows whose owner
    // and period are both present, each packed as owner << 32 | period, in no particular order.
    std::vector<std::uint64_t> store_periods, region_periods;
};

// One pass over the rows of the six columns (all of one length): text columns "Store Name",
// "Sales Type" (normalised, so equal types share one cell), "Sales Region" and "Sales Period",
// and the number columns "Units of Sold" and "Final Royalty" (no NaN: those rows are dropped).
// Totals are summed in row order. `progress`, when given, hears of the rows done and may stop
// the work (work_cancelled). A long report is grouped on up to `threads` threads (0: one per
// processor core); every id, group and total is the same for every count.
summary_groups gather_summary_groups(const column& stores, const column& types,
                                     const column& regions, const column& periods,
                                     const column& units, const column& royalty,
                                     work_progress* progress = nullptr, std::size_t threads = 1);

}  // namespace vantoro
