// The report table (named columns over rows, stored by column) and the one error type of
// report processing.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "processing/text_store.h"

namespace vantoro {

// Every failure of report processing. The message is the text the user is shown.
class processing_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // The delimiter the file was split at, when the failure may come from splitting at the wrong
    // one: a record that does not fit the header, a quote left open, a header too wide for its
    // rows, required columns not found. Empty for every other failure.
    std::optional<char32_t> split_delimiter;

    // Whether the failure is a required column (or "Sales Period") that was not found, which a
    // column choice can mend.
    bool columns_not_found = false;
};

// A text cell: a slice of its column's text store, or missing.
struct text_cell {
    static constexpr std::uint32_t missing_offset = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t offset = missing_offset;
    std::uint32_t length = 0;

    static constexpr text_cell missing() { return {}; }
    constexpr bool is_missing() const { return offset == missing_offset; }
};

// Allocates as std::allocator does, but leaves the items that resize() adds unwritten. The reader
// sizes each column's cells to its bound and fills them from several threads; writing "missing"
// into every cell first would cost one thread as much time as splitting the whole file. Only the
// reader grows cells that way; every other resize or construction names the value it writes.
template <typename item>
struct unwritten_allocator : std::allocator<item> {
    using value_type = item;
    template <typename another>
    struct rebind {
        using other = unwritten_allocator<another>;
    };
    unwritten_allocator() = default;
    template <typename another>
    unwritten_allocator(const unwritten_allocator<another>&) noexcept {}
    template <typename object>
    void construct(object*) noexcept {}
    template <typename object, typename... arguments>
    void construct(object* at, arguments&&... values) {
        ::new (static_cast<void*>(at)) object(std::forward<arguments>(values)...);
    }
};

// The cells of a text column.
using text_cells = std::vector<text_cell, unwritten_allocator<text_cell>>;

// One column: either text cells (each text or missing) or numbers (NaN is missing: an
// undefined value is treated as missing everywhere).
class column {
public:
    enum class kind { text, number };

    column() = default;
    static column text(std::shared_ptr<const text_store> store, text_cells cells);
    static column text(std::shared_ptr<const text_store> store, const std::vector<text_cell>& cells);
    static column numbers(std::vector<double> values);
    // A text column built from optional texts (nullopt is missing); convenient for small tables.
    static column from_texts(const std::vector<std::optional<std::string>>& texts);

    kind type() const { return kind_; }
    bool is_text() const { return kind_ == kind::text; }
    bool is_number() const { return kind_ == kind::number; }
    std::size_t size() const { return is_text() ? cells_.size() : numbers_.size(); }

    bool is_missing(std::size_t row) const {
        return is_text() ? cells_[row].is_missing() : std::isnan(numbers_[row]);
    }
    // The text of a text column's cell; must not be called on a missing cell.
    std::string_view text(std::size_t row) const {
        const text_cell& c = cells_[row];
        return {store_->data() + c.offset, c.length};
    }
    std::string_view text_of(text_cell c) const { return {store_->data() + c.offset, c.length}; }
    std::optional<std::string_view> text_if_present(std::size_t row) const {
        if (cells_[row].is_missing()) return std::nullopt;
        return text(row);
    }
    // The text form of a text cell: its text, or "nan" when missing.
    std::string_view text_form(std::size_t row) const {
        return cells_[row].is_missing() ? std::string_view("nan") : text(row);
    }
    double number(std::size_t row) const { return numbers_[row]; }

    const text_cells& cells() const { return cells_; }
    const std::vector<double>& values() const { return numbers_; }
    const std::shared_ptr<const text_store>& store() const { return store_; }

    // Keeps the rows whose flag is non-zero, in order (compacts in place).
    void keep_rows(const std::vector<std::uint8_t>& keep);
    // Hands the cells over, leaving the column without cells (its store stays); lets a stage
    // rewrite a large text column in place instead of filling fresh memory.
    text_cells release_cells() { return std::move(cells_); }

private:
    kind kind_ = kind::text;
    std::shared_ptr<const text_store> store_;
    text_cells cells_;
    std::vector<double> numbers_;
};

// Ordered named columns over ordered rows. A column name is free text and is looked up exactly;
// two columns may carry the same name (a lookup that needs one then fails).
class report_table {
public:
    std::vector<std::string> names;
    std::vector<column> columns;

    std::size_t column_count() const { return columns.size(); }
    std::size_t row_count() const { return columns.empty() ? row_count_ : columns.front().size(); }
    // The row count of a table without columns (kept so that an empty header still has rows).
    void set_row_count(std::size_t n) { row_count_ = n; }

    void add_column(std::string name, column col);
    // The position of the only column named exactly `name`, or nullopt when there is none.
    // Throws processing_error naming the column when several carry that name.
    std::optional<std::size_t> find(std::string_view name) const;
    // Like find(), but a missing column throws processing_error naming it.
    std::size_t require(std::string_view name) const;
    const column& operator[](std::string_view name) const { return columns[require(name)]; }

    // Keeps the rows whose flag is non-zero, in order, in every column.
    void keep_rows(const std::vector<std::uint8_t>& keep);

private:
    std::size_t row_count_ = 0;
};

}  // namespace vantoro
