// Key ids: one hash look-up per row while grouping, and only the distinct keys are sorted.
#include "processing/summaries/key_index.h"

#include <algorithm>
#include <numeric>

namespace vantoro {

text_key_index::text_key_index(const column& keys, bool interned) : keys_(&keys), interned_(interned) {
    if (interned_) id_by_offset_.assign(keys.store() ? keys.store()->size() + 1 : 1, no_id);
}

std::uint32_t text_key_index::add_missing() {
    missing_id_ = static_cast<std::uint32_t>(cells_.size());
    cells_.push_back(text_cell::missing());
    return missing_id_;
}

std::uint32_t text_key_index::add_interned(text_cell cell) {
    const auto id = static_cast<std::uint32_t>(cells_.size());
    id_by_offset_[interned_slot(cell)] = id;
    cells_.push_back(cell);
    return id;
}

std::uint32_t text_key_index::add_text(std::string_view text, text_cell cell) {
    if (block_used_ + text.size() > block_size_) {
        block_size_ = std::max<std::size_t>(text.size(), 64 * 1024);
        blocks_.push_back(std::make_unique<char[]>(block_size_));
        block_used_ = 0;
    }
    char* copy = blocks_.back().get() + block_used_;
    std::copy(text.begin(), text.end(), copy);
    block_used_ += text.size();
    const auto id = static_cast<std::uint32_t>(cells_.size());
    ids_.emplace(absl::string_view(copy, text.size()), id);
    cells_.push_back(cell);
    return id;
}

std::vector<std::uint32_t> text_key_index::group_order() const {
    std::vector<std::uint32_t> order(cells_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        if (is_missing(x) || is_missing(y)) return is_missing(y) && !is_missing(x);
        return text(x) < text(y);
    });
    return order;
}

std::vector<std::uint32_t> ranks_of(const std::vector<std::uint32_t>& order) {
    std::vector<std::uint32_t> rank(order.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
    return rank;
}

}  // namespace vantoro
