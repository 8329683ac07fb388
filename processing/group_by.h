// Grouping rows by the exact text of key cells, in group order: ascending by code point, the
// group of a missing key last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "processing/report_table.h"

namespace vantoro {

// The groups of one key column. Groups are numbered in group order.
struct key_groups {
    // The store that the key cells point into (the key column's own store).
    std::shared_ptr<const text_store> store;
    // The key of each group, in group order; a missing key, if any row has one, is the last.
    std::vector<text_cell> keys;
    // The group of each row.
    std::vector<std::uint32_t> row_group;

    std::size_t size() const { return keys.size(); }
    bool is_missing(std::size_t group) const { return keys[group].is_missing(); }
    std::string_view text(std::size_t group) const {
        return {store->data() + keys[group].offset, keys[group].length};
    }
};

// Groups the rows of the text column `keys` by exact cell text (no trimming, case-sensitive);
// rows with a missing cell form one group of their own. UTF-8 byte order is code-point order, so
// keys are compared as bytes.
key_groups group_by_text(const column& keys);

// The groups of three key columns taken together, numbered in group order: by the first key's
// group, then the second's, then the third's.
struct combined_groups {
    // The group of each key column for each combined group, in group order.
    std::vector<std::uint32_t> first, second, third;
    // The combined group of each row.
    std::vector<std::uint32_t> row_group;

    std::size_t size() const { return first.size(); }
};

// Combines the groups of three key columns over the same rows; only combinations that occur
// form groups.
combined_groups combine_groups(const key_groups& a, const key_groups& b, const key_groups& c);

}  // namespace vantoro
