// Period lists from the (owner, period) pairs that occur: only the few distinct pairs are sorted,
// by the periods' rank in code-point order, so no text is compared here.
#include "processing/period_lists.h"

#include <algorithm>
#include <string>

namespace vantoro {

period_lists build_period_lists(const text_key_index& owners, const text_key_index& periods,
                                std::vector<std::uint64_t> pairs) {
    const std::vector<std::uint32_t> period_order = periods.group_order();
    const std::vector<std::uint32_t> period_rank = ranks_of(period_order);
    for (auto& pair : pairs) pair = (pair >> 32) << 32 | period_rank[static_cast<std::uint32_t>(pair)];
    std::sort(pairs.begin(), pairs.end());

    text_store_builder builder;
    period_lists lists;
    lists.of_owner.reserve(owners.size());
    std::string joined;
    auto next = pairs.begin();
    for (std::uint32_t owner = 0; owner < owners.size(); ++owner) {
        if (owners.is_missing(owner)) {
            lists.of_owner.push_back(text_cell::missing());
            continue;
        }
        joined.clear();
        for (bool first = true; next != pairs.end() && (*next >> 32) == owner; ++next, first = false) {
            if (!first) joined += "; ";
            joined += periods.text(period_order[static_cast<std::uint32_t>(*next)]);
        }
        lists.of_owner.push_back({static_cast<std::uint32_t>(builder.append(joined)),
                                  static_cast<std::uint32_t>(joined.size())});
    }
    lists.store = builder.finish();
    return lists;
}

}  // namespace vantoro
