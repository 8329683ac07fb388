// Period lists: for each store (or region), the distinct periods of its rows as one text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "processing/summaries/key_index.h"
#include "processing/report_table.h"

namespace vantoro {

struct period_lists {
    std::shared_ptr<const text_store> store;
    // By owner id: the distinct non-missing periods of the owner's rows, exactly as written, in
    // code-point order, joined with "; ". An owner whose rows carry no period has the empty text;
    // the missing owner has a missing cell (its rows belong to no list).
    std::vector<text_cell> of_owner;
};

// The period lists of the owners (stores or regions) of `owners`, from the (owner id, period id)
// pairs that occur, each packed as owner << 32 | period.
period_lists build_period_lists(const text_key_index& owners, const text_key_index& periods,
                                std::vector<std::uint64_t> pairs);

}  // namespace vantoro
