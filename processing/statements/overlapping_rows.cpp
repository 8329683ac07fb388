#include "processing/statements/overlapping_rows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>

#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>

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
    // Column by column, the column's kind decided once rather than for every cell.
    for (std::size_t c : keys.order) {
        const column& col = table.columns[c];
        std::uint64_t* hashes = keys.hashes.data();
        if (col.is_number()) {
            const std::vector<double>& values = col.values();
            for (std::size_t r = 0; r < rows; ++r) {
                const double v = values[r];
                const std::uint64_t h = std::isnan(v) ? missing_mark : absl::HashOf(std::bit_cast<std::uint64_t>(v));
                hashes[r] = absl::HashOf(hashes[r], h);
            }
            continue;
        }
        const text_cell* cells = col.cells().data();
        const char* text = col.store() ? col.store()->data() : nullptr;
        for (std::size_t r = 0; r < rows; ++r) {
            const text_cell cell = cells[r];
            // absl::string_view: this Abseil build hashes std::string_view with the slower std::hash
            const std::uint64_t h =
                cell.is_missing() ? missing_mark : absl::HashOf(absl::string_view(text + cell.offset, cell.length));
            hashes[r] = absl::HashOf(hashes[r], h);
        }
    }
    std::size_t bit_count = 1024;
    while (bit_count < rows * 16) bit_count *= 2;
    keys.bits.assign(bit_count / 64, 0);
    for (std::uint64_t h : keys.hashes) {
        const std::uint64_t bit = (h * 0x9E3779B97F4A7C15ull) >> 20 & (bit_count - 1);
        keys.bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    return keys;
}

namespace {

// Whether row `r` of `table` is a row of `other`.
bool row_present(const report_table& table, const row_keys& keys, std::size_t r, const report_table& other,
                 const row_keys& other_keys) {
    const std::uint64_t h = keys.hashes[r];
    auto at = std::lower_bound(other_keys.by_hash.begin(), other_keys.by_hash.end(), std::make_pair(h, std::uint32_t{0}));
    for (; at != other_keys.by_hash.end() && at->first == h; ++at)
        if (same_row(table, keys, r, other, other_keys, at->second)) return true;
    return false;
}

constexpr std::size_t sample_rows = 128;

bool may_hold(const row_keys& keys, std::uint64_t h) {
    const std::size_t bit_count = keys.bits.size() * 64;
    const std::uint64_t bit = (h * 0x9E3779B97F4A7C15ull) >> 20 & (bit_count - 1);
    return keys.bits[bit / 64] >> (bit % 64) & 1;
}

void index_by_hash(row_keys& keys) {
    if (!keys.by_hash.empty() || keys.hashes.empty()) return;
    keys.by_hash.resize(keys.hashes.size());
    for (std::size_t r = 0; r < keys.hashes.size(); ++r) keys.by_hash[r] = {keys.hashes[r], static_cast<std::uint32_t>(r)};
    std::sort(keys.by_hash.begin(), keys.by_hash.end());
}

}  // namespace

std::optional<overlap_finder::overlap> overlap_finder::largest_overlap(const report_table& table,
                                                                       const row_keys& keys) {
    const std::size_t rows = keys.hashes.size();
    if (rows == 0) return std::nullopt;
    // Sample places spread by a multiplicative step, so no period in the rows lines up with them.
    std::vector<std::size_t> sample;
    if (rows <= sample_rows) {
        for (std::size_t r = 0; r < rows; ++r) sample.push_back(r);
    } else {
        for (std::uint64_t i = 0; i < sample_rows; ++i)
            sample.push_back(static_cast<std::size_t>((i * 0x9E3779B97F4A7C15ull >> 11) % rows));
    }
    std::optional<overlap> best;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        entry& other = entries_[e];
        if (other.keys.names != keys.names || other.keys.hashes.empty()) continue;
        std::size_t passed = 0;
        for (std::size_t r : sample) passed += may_hold(other.keys, keys.hashes[r]);
        if (passed == 0 || (rows > sample_rows && passed * 10 < sample.size() * 3)) continue;
        index_by_hash(other.keys);
        std::size_t found = 0;
        for (std::size_t r = 0; r < rows; ++r)
            if (may_hold(other.keys, keys.hashes[r]))
                found += row_present(table, keys, r, *other.table, other.keys);
        if (found == 0) continue;
        if (!best || found > best->rows) best = overlap{ids_[e], found};
    }
    return best;
}

void overlap_finder::add(std::size_t statement, const report_table& table, row_keys keys) {
    entries_.push_back({&table, std::move(keys)});
    ids_.push_back(statement);
}

}  // namespace vantoro
