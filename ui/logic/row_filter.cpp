// The row filter: keys are made once per distinct text when the index is built; a search then
// scans each column's keys as one block of bytes and marks rows by their key numbers.
#include "ui/logic/row_filter.h"

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "processing/huge_pages.h"
#include "processing/parallel_parts.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

// Texts at least this long are told apart by where they are stored before their characters are
// hashed: a report shows one store's long period list on each of the store's rows.
constexpr std::uint32_t long_text = 64;
// Tables at least this long have their columns indexed on several threads.
constexpr std::size_t min_rows_in_parallel = std::size_t{1} << 16;
// How many rows a search goes through between two looks at its cancel flag.
constexpr std::size_t rows_between_checks = 1u << 16;

std::string grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

}  // namespace

std::string filter_key(std::string_view text) {
    std::string key = to_lower(text);
    // U+03C2 (CF 82) to U+03C3 (CF 83): the same length, so in place.
    for (std::size_t i = key.find('\xCF'); i != std::string::npos && i + 1 < key.size(); i = key.find('\xCF', i + 1))
        if (key[i + 1] == '\x82') key[i + 1] = '\x83';
    return key;
}

bool filter_matches(std::string_view text, std::string_view typed) {
    return filter_key(text).find(filter_key(typed)) != std::string::npos;
}

row_search_index::indexed_column row_search_index::index_column(const column& col) {
    indexed_column out;
    const text_cells& cells = col.cells();
    out.key_of_row.reserve(cells.size());
    advise_huge_pages(out.key_of_row.data(), cells.size() * sizeof(std::uint32_t));
    out.key_of_row.assign(cells.size(), no_key);
    // (absl::string_view, as this Abseil build hashes std::string_view with the slower std::hash.)
    absl::flat_hash_map<absl::string_view, std::uint32_t> by_text;
    absl::flat_hash_map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> by_place;

    auto add_key = [&](std::string_view text) {
        const auto key = static_cast<std::uint32_t>(out.starts.size());
        out.starts.push_back(out.keys.size());
        out.keys += filter_key(text);
        out.keys += '\0';
        return key;
    };

    text_cell previous = text_cell::missing();
    std::uint32_t previous_key = no_key;
    for (std::size_t row = 0; row < cells.size(); ++row) {
        const text_cell cell = cells[row];
        if (cell.is_missing()) continue;
        if (cell.offset == previous.offset && cell.length == previous.length) {
            out.key_of_row[row] = previous_key;
            continue;
        }
        const std::string_view text = col.text_of(cell);
        std::uint32_t key;
        if (cell.length >= long_text) {
            auto [at, added] = by_place.try_emplace({cell.offset, cell.length}, 0);
            if (added) at->second = add_key(text);
            key = at->second;
        } else {
            auto [at, added] = by_text.try_emplace(absl::string_view(text.data(), text.size()), 0);
            if (added) at->second = add_key(text);
            key = at->second;
        }
        out.key_of_row[row] = key;
        previous = cell;
        previous_key = key;
    }
    out.starts.push_back(out.keys.size());
    out.keys.shrink_to_fit();
    return out;
}

row_search_index row_search_index::build(const report_table& table, const std::vector<std::size_t>& columns) {
    row_search_index index;
    index.rows_ = table.row_count();
    std::vector<const column*> texts;
    for (std::size_t c : columns) {
        const column& col = table.columns.at(c);
        if (col.is_text()) texts.push_back(&col);
    }
    // The columns are indexed on every core, each column whole on one thread.
    index.columns_.resize(texts.size());
    const std::size_t parts = std::max<std::size_t>(
        1, std::min(texts.size(), table.row_count() >= min_rows_in_parallel ? load_threads(0) : 1));
    run_parts(parts, [&](std::size_t part) {
        for (std::size_t i = part; i < texts.size(); i += parts) index.columns_[i] = index_column(*texts[i]);
    });
    return index;
}

row_search_index row_search_index::build(const report_table& table) {
    std::vector<std::size_t> all(table.column_count());
    for (std::size_t c = 0; c < all.size(); ++c) all[c] = c;
    return build(table, all);
}

std::vector<std::uint8_t> row_search_index::keys_holding(const indexed_column& col, std::string_view needle) {
    const std::size_t key_count = col.starts.size() - 1;
    std::vector<std::uint8_t> hit(key_count, 0);
    const char* keys = col.keys.data();
    if (needle.find('\0') != std::string_view::npos) {
        // A NUL could match across the separator: look into each key on its own.
        for (std::size_t k = 0; k < key_count; ++k) {
            const std::string_view key(keys + col.starts[k], col.starts[k + 1] - col.starts[k] - 1);
            hit[k] = key.find(needle) != std::string_view::npos;
        }
        return hit;
    }
    // One pass of memmem over the whole block; a match cannot reach over a separator, so it lies
    // inside one key, and the search goes on at the next key.
    std::size_t pos = 0;
    std::size_t k = 0;
    const std::size_t size = col.keys.size();
    while (pos < size) {
        const void* found = memmem(keys + pos, size - pos, needle.data(), needle.size());
        if (!found) break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - keys);
        k = static_cast<std::size_t>(std::upper_bound(col.starts.begin() + static_cast<std::ptrdiff_t>(k),
                                                      col.starts.end(), at) -
                                     col.starts.begin()) -
            1;
        hit[k] = 1;
        pos = col.starts[k + 1];
    }
    return hit;
}

filter_result row_search_index::find(std::string_view typed, std::size_t keep, const std::atomic<bool>* cancel) const {
    filter_result result;
    const std::string needle = filter_key(typed);
    if (needle.empty()) {
        result.matches = rows_;
        for (std::size_t row = 0; row < std::min(keep, rows_); ++row) result.rows.push_back(row);
        return result;
    }

    // Per column with any matching key: its keys' flags.
    std::vector<std::pair<const indexed_column*, std::vector<std::uint8_t>>> hits;
    for (const indexed_column& col : columns_) {
        if (cancelled(cancel)) {
            result.cancelled = true;
            return result;
        }
        std::vector<std::uint8_t> hit = keys_holding(col, needle);
        if (std::find(hit.begin(), hit.end(), 1) != hit.end()) hits.emplace_back(&col, std::move(hit));
    }
    if (hits.empty()) return result;

    for (std::size_t begin = 0; begin < rows_; begin += rows_between_checks) {
        if (cancelled(cancel)) {
            result.cancelled = true;
            return result;
        }
        const std::size_t end = std::min(rows_, begin + rows_between_checks);
        for (std::size_t row = begin; row < end; ++row) {
            for (const auto& [col, hit] : hits) {
                const std::uint32_t key = col->key_of_row[row];
                if (key != no_key && hit[key]) {
                    if (result.rows.size() < keep) result.rows.push_back(row);
                    ++result.matches;
                    break;
                }
            }
        }
    }
    return result;
}

report_table table_rows(const report_table& table, const std::vector<std::size_t>& columns,
                        const std::vector<std::size_t>& rows) {
    report_table out;
    out.set_row_count(rows.size());
    for (std::size_t c : columns) {
        const column& col = table.columns.at(c);
        if (col.is_number()) {
            std::vector<double> values;
            values.reserve(rows.size());
            for (std::size_t row : rows) values.push_back(col.values().at(row));
            out.add_column(table.names[c], column::numbers(std::move(values)));
        } else {
            std::vector<text_cell> cells;
            cells.reserve(rows.size());
            for (std::size_t row : rows) cells.push_back(col.cells().at(row));
            out.add_column(table.names[c], column::text(col.store(), std::move(cells)));
        }
    }
    return out;
}

std::vector<std::size_t> column_positions(const report_table& table, const std::vector<std::string>& names) {
    std::vector<std::size_t> positions;
    for (const std::string& name : names) {
        const std::size_t before = positions.size();
        for (std::size_t c = 0; c < table.column_count(); ++c)
            if (table.names[c] == name) positions.push_back(c);
        if (positions.size() == before) throw processing_error("Column '" + name + "' is missing from the report.");
    }
    return positions;
}

std::string filter_count_text(bool filtering, std::size_t matches, std::size_t total, std::size_t shown_limit) {
    std::string text = filtering ? grouped(matches) + " of " + grouped(total) : grouped(total);
    text += total == 1 && !filtering ? " row" : " rows";
    if (matches > shown_limit) text += " (first " + grouped(shown_limit) + " shown)";
    return text;
}

}  // namespace vantoro
