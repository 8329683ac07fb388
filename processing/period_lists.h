// Period lists: for each store (or region), the distinct periods of its rows as one text.
#pragma once

#include <memory>
#include <vector>

#include "processing/group_by.h"
#include "processing/report_table.h"

namespace vantoro {

// The period list of each group of owners (stores or regions).
struct period_lists {
    std::shared_ptr<const text_store> store;
    // Indexed by the owner's group: the distinct non-missing periods of the group's rows, exactly
    // as written, in code-point order, joined with "; ". A group whose rows carry no period has
    // the empty text; the group of the missing owner has a missing cell (it belongs to no list).
    std::vector<text_cell> of_group;
};

// Builds the period lists of `owners` from `periods`, the groups of the "Sales Period" column over
// the same rows.
period_lists build_period_lists(const key_groups& owners, const key_groups& periods);

}  // namespace vantoro
