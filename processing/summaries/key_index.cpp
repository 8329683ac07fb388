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
    // The first text starts the first block, even an empty one (there is no block to point into
    // before it).
    if (blocks_.empty() || block_used_ + text.size() > block_size_) {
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

namespace {

// The first 16 bytes of a text as two big-endian numbers, padded with zero bytes: comparing two
// such pairs compares the texts' first 16 bytes as bytes, and equal pairs leave the rest of the
// texts to decide.
struct text_prefix {
    std::uint64_t high = 0, low = 0;
    std::uint32_t id = 0;
};

std::uint64_t big_endian_bytes(std::string_view text, std::size_t from) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t at = from + i;
        value = (value << 8) | (at < text.size() ? static_cast<unsigned char>(text[at]) : 0u);
    }
    return value;
}

}  // namespace

const std::vector<std::uint32_t>& text_key_index::group_order() const {
    const std::lock_guard<std::mutex> guard(order_->lock);
    if (order_->size == cells_.size()) return order_->order;
    // Sorting ids by their texts directly reads two texts scattered over the report for every
    // comparison, a cache miss each: with a million distinct stores that took seconds per sort.
    // Each text's first 16 bytes are read once instead, and the texts are read again only to
    // break a tie of those bytes (measured: 1,000,000 distinct keys from about 3 s to 0.2 s).
    std::vector<text_prefix> prefixes;
    prefixes.reserve(cells_.size());
    for (std::uint32_t id = 0; id < cells_.size(); ++id) {
        if (is_missing(id)) continue;
        const std::string_view t = text(id);
        prefixes.push_back({big_endian_bytes(t, 0), big_endian_bytes(t, 8), id});
    }
    std::sort(prefixes.begin(), prefixes.end(), [&](const text_prefix& x, const text_prefix& y) {
        if (x.high != y.high) return x.high < y.high;
        if (x.low != y.low) return x.low < y.low;
        return text(x.id) < text(y.id);
    });
    std::vector<std::uint32_t> order;
    order.reserve(cells_.size());
    for (const text_prefix& p : prefixes) order.push_back(p.id);
    if (missing_id_ != no_id) order.push_back(missing_id_);
    order_->order = std::move(order);
    order_->size = cells_.size();
    return order_->order;
}

std::vector<std::uint32_t> ranks_of(const std::vector<std::uint32_t>& order) {
    std::vector<std::uint32_t> rank(order.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
    return rank;
}

}  // namespace vantoro
