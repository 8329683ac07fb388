#include "processing/statements/overlapping_rows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>

#include <absl/hash/hash.h>

namespace vantoro {

namespace {

constexpr std::uint64_t missing_mark = 0x9E3779B97F4A7C15ull;

bool same_cell(const column& a, std::size_t ra, const column& b, std::size_t rb) {
    const bool a_missing = a.is_missing(ra), b_missing = b.is_missing(rb);
    if (a_missing || b_missing) return a_missing == b_missing;
    if (a.is_number() != b.is_number()) return false;
    if (a.is_number()) return a.number(ra) == b.number(rb) && std::signbit(a.number(ra)) == std::signbit(b.number(rb));
    return a.text(ra) == b.text(rb);
}

bool same_row(const report_table& a, const row_keys& ka, std::size_t ra, const report_table& b, const row_keys& kb,
              std::size_t rb) {
    for (std::size_t i = 0; i < ka.order.size(); ++i)
        if (!same_cell(a.columns[ka.order[i]], ra, b.columns[kb.order[i]], rb)) return false;
    return true;
}

}  // namespace

row_keys key_rows(const report_table& table) {
    row_keys keys;
    keys.order.resize(table.column_count());
    std::iota(keys.order.begin(), keys.order.end(), std::size_t{0});
    std::stable_sort(keys.order.begin(), keys.order.end(),
                     [&](std::size_t x, std::size_t y) { return table.names[x] < table.names[y]; });
    for (std::size_t c : keys.order) keys.names.push_back(table.names[c]);
    const std::size_t rows = table.row_count();
    keys.hashes.assign(rows, 0);
    for (std::size_t c : keys.order) {
        const column& col = table.columns[c];
        for (std::size_t r = 0; r < rows; ++r) {
            std::uint64_t h;
            if (col.is_missing(r))
                h = missing_mark;
            else if (col.is_number())
                h = absl::HashOf(std::bit_cast<std::uint64_t>(col.number(r)));
            else
                h = absl::HashOf(col.text(r));
            keys.hashes[r] = absl::HashOf(keys.hashes[r], h);
        }
    }
    return keys;
}

std::optional<overlap_finder::overlap> overlap_finder::largest_overlap(const report_table& table,
                                                                       const row_keys& keys) const {
    const auto layout = std::find_if(layouts_.begin(), layouts_.end(),
                                     [&](const auto& l) { return l.first == keys.names; });
    if (layout == layouts_.end()) return std::nullopt;
    std::vector<std::size_t> found(entries_.size(), 0);
    for (std::size_t r = 0; r < keys.hashes.size(); ++r) {
        const auto at = layout->second.find(keys.hashes[r]);
        if (at == layout->second.end()) continue;
        const std::size_t e = static_cast<std::size_t>(at->second >> 40);
        const std::size_t row = static_cast<std::size_t>(at->second & ((std::uint64_t{1} << 40) - 1));
        if (same_row(table, keys, r, *entries_[e].table, entries_[e].keys, row)) ++found[e];
    }
    const auto most = std::max_element(found.begin(), found.end());
    if (most == found.end() || *most == 0) return std::nullopt;
    return overlap{ids_[static_cast<std::size_t>(most - found.begin())], *most};
}

void overlap_finder::add(std::size_t statement, const report_table& table, row_keys keys) {
    auto layout = std::find_if(layouts_.begin(), layouts_.end(), [&](const auto& l) { return l.first == keys.names; });
    if (layout == layouts_.end()) {
        layouts_.emplace_back(keys.names, absl::flat_hash_map<std::uint64_t, std::uint64_t>{});
        layout = layouts_.end() - 1;
    }
    const std::uint64_t e = entries_.size();
    layout->second.reserve(layout->second.size() + keys.hashes.size());
    for (std::size_t r = 0; r < keys.hashes.size(); ++r) layout->second.try_emplace(keys.hashes[r], (e << 40) | r);
    entries_.push_back({&table, std::move(keys)});
    ids_.push_back(statement);
}

}  // namespace vantoro
