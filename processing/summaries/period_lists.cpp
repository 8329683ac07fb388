// Period lists from the (owner, period) pairs that occur: only the few distinct pairs are sorted,
// by the periods' rank in code-point order, so no text is compared here.
#include "processing/summaries/period_lists.h"

#include <algorithm>
#include <string>

namespace vantoro {

period_lists build_period_lists(const text_key_index& owners, const text_key_index& periods,
                                std::vector<std::uint64_t> pairs) {
    const std::vector<std::uint32_t>& period_order = periods.group_order();
    const std::vector<std::uint32_t> period_rank = ranks_of(period_order);
    for (auto& pair : pairs) pair = (pair >> 32) << 32 | period_rank[static_cast<std::uint32_t>(pair)];
    std::sort(pairs.begin(), pairs.end());

    // The lists are written straight into a store of exactly their total size: no list is
    // built on its own first, and the store never grows by copies.
    std::size_t total = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        total += periods.text(period_order[static_cast<std::uint32_t>(pairs[i])]).size();
        if (i > 0 && (pairs[i] >> 32) == (pairs[i - 1] >> 32)) total += 2;
    }
    text_store_builder builder;
    builder.reserve(total);
    period_lists lists;
    lists.of_owner.reserve(owners.size());
    auto next = pairs.begin();
    for (std::uint32_t owner = 0; owner < owners.size(); ++owner) {
        if (owners.is_missing(owner)) {
            lists.of_owner.push_back(text_cell::missing());
            continue;
        }
        const std::size_t begin = builder.size();
        for (bool first = true; next != pairs.end() && (*next >> 32) == owner; ++next, first = false) {
            if (!first) builder.append("; ");
            builder.append(periods.text(period_order[static_cast<std::uint32_t>(*next)]));
        }
        lists.of_owner.push_back({static_cast<std::uint32_t>(begin),
                                  static_cast<std::uint32_t>(builder.size() - begin)});
    }
    lists.store = builder.finish();
    return lists;
}

}  // namespace vantoro
