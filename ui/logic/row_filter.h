// The filter above each table view: which rows of a whole table hold a typed text.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "processing/report_table.h"

namespace vantoro {

/// The form in which the filter compares texts: lower-cased by the full Unicode mapping, as the
/// heading sort compares them, with the final sigma "ς" read as "σ" so that a word typed letter by
/// letter keeps matching ("ΟΔΟΣ" is "οδος" on its own but "οδοσ…" inside "ΟΔΟΣΑ").
std::string filter_key(std::string_view text);

/// Whether `text` contains `typed` under that rule. The empty text is in every text.
bool filter_matches(std::string_view text, std::string_view typed);

/// What a filter found: how many rows hold the text, and the first of them.
struct filter_result {
    std::size_t matches = 0;
    std::vector<std::size_t> rows;  // the first matching rows, in table order
    bool cancelled = false;         // stopped before the end; matches and rows are then partial
};

/// The text cells of some columns of a table, made ready for filtering: every distinct text of a
/// column is compared in its filter_key() form, made once when the index is built, so a search
/// reads each distinct text once and then one small number per row and column. Rows that show
/// one shared text (a store's period list on each of its rows) cost one entry. Number columns
/// and missing cells never match. The index does not refer to the table after it is built.
class row_search_index {
public:
    row_search_index() = default;

    /// Indexes the text columns among `columns` (positions in `table`) of `table`.
    static row_search_index build(const report_table& table, const std::vector<std::size_t>& columns);
    /// Indexes every text column of `table`.
    static row_search_index build(const report_table& table);

    std::size_t row_count() const { return rows_; }
    bool empty_of_texts() const { return columns_.empty(); }

    /// The rows holding `typed` in any indexed cell (filter_matches()), counted in full, and
    /// the first `keep` of them. An empty `typed` matches every row. When `cancel` is set while
    /// the search runs, it stops early and says so.
    filter_result find(std::string_view typed, std::size_t keep, const std::atomic<bool>* cancel = nullptr) const;

private:
    struct indexed_column {
        std::string keys;                 // the distinct keys, each followed by a NUL byte
        std::vector<std::size_t> starts;  // where each key starts in `keys`, and keys.size() at the end
        std::vector<std::uint32_t> key_of_row;  // no_key for a missing cell
    };
    static constexpr std::uint32_t no_key = 0xFFFFFFFFu;

    static indexed_column index_column(const column& col);
    // Per distinct key of `col`, whether it holds `needle` (already in key form).
    static std::vector<std::uint8_t> keys_holding(const indexed_column& col, std::string_view needle);

    std::vector<indexed_column> columns_;
    std::size_t rows_ = 0;
};

/// The rows `rows` (positions, in the order given) of the columns `columns` (positions, in that
/// order) of `table`, under their names. Text columns share their text store with `table`.
report_table table_rows(const report_table& table, const std::vector<std::size_t>& columns,
                        const std::vector<std::size_t>& rows);

/// The positions of the columns named `names` in `table`, in that order (every column holding a
/// name, as view_slice() takes them). Throws processing_error naming the first missing name.
std::vector<std::size_t> column_positions(const report_table& table, const std::vector<std::string>& names);

/// The line beside a filter field: "1,204 rows" with no filter, "17 of 1,204 rows" with one,
/// followed by " (first 2,000 shown)" when more rows qualify than the view shows.
std::string filter_count_text(bool filtering, std::size_t matches, std::size_t total, std::size_t shown_limit);

}  // namespace vantoro
