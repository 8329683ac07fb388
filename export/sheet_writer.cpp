// Writing runs of a report table's rows as worksheet XML, row by row.
#include "export/sheet_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "export/cell_text.h"
#include "export/failure_reasons.h"
#include "export/period_list_fit.h"
#include "export/sheet_xml.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace {

// Rows between two looks at the stop flag: a few milliseconds of work.
constexpr std::size_t rows_per_look = 4096;

// One column as the row loop reads it: raw pointers, so that the loop stays free of lookups.
struct column_source {
    bool is_text;
    bool shortenable;
    const double* numbers;
    const text_cell* cells;
    const char* store;
};

std::vector<column_source> sources_of(const sheet_part& part) {
    const report_table& table = *part.table;
    std::vector<column_source> columns;
    columns.reserve(table.column_count());
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const column& col = table.columns[c];
        const bool shortenable = c < part.shortenable.size() && part.shortenable[c];
        if (col.is_text())
            columns.push_back({true, shortenable, nullptr, col.cells().data() + part.first_row,
                               col.store() ? col.store()->data() : nullptr});
        else
            columns.push_back({false, false, col.values().data() + part.first_row, nullptr, nullptr});
    }
    return columns;
}

// Whether the data row `r` of a column gets a cell: not for a missing or empty text, nor for NaN.
bool has_cell(const column_source& src, std::size_t r) {
    if (!src.is_text) return !std::isnan(src.numbers[r]);
    const text_cell cell = src.cells[r];
    return !cell.is_missing() && cell.length > 0;
}

std::string cell_name(std::uint32_t row, std::uint32_t col) {
    std::string cell;
    append_cell_reference(cell, row, col);
    return cell;
}

class sheet_cells {
public:
    sheet_cells(const sheet_part& part, std::string& xml) : part_(part), xml_(xml) {}

    void text(std::uint32_t row, std::uint32_t col, std::string_view text, bool shortenable) {
        // An empty text leaves its cell empty, as a missing one does.
        if (text.empty()) return;
        // The length is checked on the bytes as they are, before any conversion, which would
        // cost as much as the text is long.
        if (text.size() > max_cell_chars && cell_text_length(text) > max_cell_chars) {
            if (!shortenable)
                fail(row, col, "the text is longer than the " + with_thousands(max_cell_chars) +
                                   " characters a cell holds");
            shorten(row, col, text);
        } else {
            make_cell_text(text, buffer_);
            // Escaping literal _xHHHH_ lengthens the text that readers count.
            if (buffer_.size() > max_cell_chars && written_length(buffer_) > max_cell_chars) {
                if (!shortenable)
                    fail(row, col, "the text is longer than the " + with_thousands(max_cell_chars) +
                                       " characters a cell holds once its literal _xHHHH_ sequences"
                                       " are escaped");
                shorten(row, col, text);
            }
        }
        start_cell(row);
        append_text_cell(xml_, row, col, buffer_);
    }

    void number(std::uint32_t row, std::uint32_t col, double value) {
        if (std::isnan(value)) return;
        if (std::isinf(value)) {
            text(row, col, value > 0 ? "inf" : "-inf", false);
            return;
        }
        start_cell(row);
        append_number_cell(xml_, row, col, value);
    }

    // Closes the last row; returns what was written.
    written_rows finish() {
        if (written_.rows > 0) append_row_end(xml_);
        return std::move(written_);
    }

private:
    void shorten(std::uint32_t row, std::uint32_t col, std::string_view text) {
        // Detail rows of one store follow each other and carry the same list: fit it once.
        if (text.data() != last_list_.data() || text.size() != last_list_.size()) {
            last_left_out_ = fit_period_list(text, last_fitted_);
            last_list_ = text;
        }
        buffer_ = last_fitted_;
        if (last_left_out_ == 0) return;
        written_.shortened.push_back("sheet \"" + part_.name + "\", row " + std::to_string(row + 1) + ", column " +
                                     column_letters(col) + " (" + part_.table->names[col] + "): " +
                                     with_thousands(last_left_out_) + " periods left out");
    }

    [[noreturn]] void fail(std::uint32_t row, std::uint32_t col, const std::string& reason) const {
        throw export_error("the sheet \"" + part_.name + "\", cell " + cell_name(row, col) + ": " + reason);
    }

    // Opens the row of a cell about to be written when it is not open yet; a row without
    // cells is left out.
    void start_cell(std::uint32_t row) {
        if (written_.rows > 0 && written_.last_row == row + 1u) return;
        if (written_.rows > 0) append_row_end(xml_);
        append_row_start(xml_, row);
        ++written_.rows;
        written_.last_row = row + 1u;
    }

    const sheet_part& part_;
    std::string& xml_;
    std::string buffer_;
    written_rows written_;
    std::string_view last_list_;
    std::string last_fitted_;
    std::size_t last_left_out_ = 0;
};

}  // namespace

sheet_extent measure_sheet(const sheet_part& part) {
    const report_table& table = *part.table;
    const std::vector<column_source> columns = sources_of(part);
    sheet_extent extent;
    extent.first_row = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // The first and the last row with a cell: both searches stop at once in a full column.
        std::size_t first = part.rows;
        for (std::size_t r = 0; r < part.rows; ++r)
            if (has_cell(columns[c], r)) {
                first = r;
                break;
            }
        const bool header = !table.names[c].empty();
        if (first == part.rows && !header) continue;
        std::size_t last = first;
        for (std::size_t r = part.rows; r > first; --r)
            if (has_cell(columns[c], r - 1)) {
                last = r - 1;
                break;
            }
        const auto col = static_cast<std::uint32_t>(c);
        const auto top = static_cast<std::uint32_t>(header ? 0 : first + 1);
        const auto bottom = static_cast<std::uint32_t>(first == part.rows ? 0 : last + 1);
        if (extent.empty) {
            extent.first_col = col;
            extent.empty = false;
        }
        extent.last_col = col;
        extent.first_row = std::min(extent.first_row, top);
        extent.last_row = std::max(extent.last_row, bottom);
    }
    if (extent.empty) extent.first_row = 0;
    return extent;
}

written_rows write_header_row(const sheet_part& part, std::string& xml) {
    sheet_cells cells(part, xml);
    const report_table& table = *part.table;
    for (std::size_t c = 0; c < table.column_count(); ++c)
        cells.text(0, static_cast<std::uint32_t>(c), table.names[c], false);
    return cells.finish();
}

written_rows write_rows(const sheet_part& part, std::size_t first, std::size_t count, std::string& xml,
                        const std::atomic<bool>& stop) {
    sheet_cells cells(part, xml);
    const std::vector<column_source> columns = sources_of(part);
    for (std::size_t r = first; r < first + count; ++r) {
        if ((r - first) % rows_per_look == rows_per_look - 1 && stop.load(std::memory_order_relaxed)) break;
        const auto row = static_cast<std::uint32_t>(r + 1);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const column_source& src = columns[c];
            const auto col = static_cast<std::uint32_t>(c);
            if (!src.is_text) {
                cells.number(row, col, src.numbers[r]);
                continue;
            }
            const text_cell cell = src.cells[r];
            if (cell.is_missing()) continue;
            cells.text(row, col, std::string_view(src.store + cell.offset, cell.length), src.shortenable);
        }
    }
    return cells.finish();
}

}  // namespace vantoro
