// Writing one run of a report table's rows as one worksheet, row by row.
#include "export/sheet_writer.h"

#include <cmath>
#include <string_view>

#include "export/cell_text.h"
#include "export/period_list_fit.h"
#include "export/failure_reasons.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace {

// Rows between two progress reports and cancellation checks: a few milliseconds of work.
constexpr std::size_t rows_per_report = 4096;

// One column as the row loop reads it: raw pointers, so that the loop stays free of lookups.
struct column_source {
    bool is_text;
    bool shortenable;
    const double* numbers;
    const text_cell* cells;
    const char* store;
};

std::string cell_name(lxw_row_t row, lxw_col_t col) {
    char cell[LXW_MAX_CELL_NAME_LENGTH];
    lxw_rowcol_to_cell(cell, row, col);
    return cell;
}

class sheet_cells {
public:
    sheet_cells(lxw_worksheet* sheet, const sheet_part& part, std::vector<std::string>& shortened)
        : sheet_(sheet), part_(part), shortened_(shortened) {}

    void text(lxw_row_t row, lxw_col_t col, std::string_view text, bool shortenable) {
        // The workbook library writes nothing for an empty text either; skipping it is explicit.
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
            // Escaping literal _xHHHH_ lengthens the text that the library counts.
            if (buffer_.size() > max_cell_chars && written_length(buffer_) > max_cell_chars) {
                if (!shortenable)
                    fail(row, col, "the text is longer than the " + with_thousands(max_cell_chars) +
                                       " characters a cell holds once its literal _xHHHH_ sequences"
                                       " are escaped");
                shorten(row, col, text);
            }
        }
        check(worksheet_write_string(sheet_, row, col, buffer_.c_str(), nullptr), row, col);
    }

    void number(lxw_row_t row, lxw_col_t col, double value) {
        if (std::isnan(value)) return;
        if (std::isinf(value)) {
            text(row, col, value > 0 ? "inf" : "-inf", false);
            return;
        }
        // The library writes 16 significant digits, and the few doubles above this bound would
        // round up past the largest double, which readers take for infinity or reject.
        constexpr double largest_16_digit = 1.797693134862315e308;
        if (std::fabs(value) > largest_16_digit) value = std::copysign(largest_16_digit, value);
        check(worksheet_write_number(sheet_, row, col, value, nullptr), row, col);
    }

    const written_rows& written() const { return written_; }

private:
    void shorten(lxw_row_t row, lxw_col_t col, std::string_view text) {
        // Detail rows of one store follow each other and carry the same list: fit it once.
        if (text.data() != last_list_.data() || text.size() != last_list_.size()) {
            last_left_out_ = fit_period_list(text, last_fitted_);
            last_list_ = text;
        }
        buffer_ = last_fitted_;
        if (last_left_out_ == 0) return;
        shortened_.push_back("sheet \"" + part_.name + "\", row " + std::to_string(row + 1) + ", column " +
                             column_letters(col) + " (" + part_.table->names[col] + "): " +
                             with_thousands(last_left_out_) + " periods left out");
    }

    static std::string column_letters(lxw_col_t col) {
        std::string cell = cell_name(0, col);
        return cell.substr(0, cell.size() - 1);
    }

    [[noreturn]] void fail(lxw_row_t row, lxw_col_t col, const std::string& reason) const {
        throw export_error("the sheet \"" + part_.name + "\", cell " + cell_name(row, col) + ": " + reason);
    }

    void check(lxw_error err, lxw_row_t row, lxw_col_t col) {
        if (err != LXW_NO_ERROR) {
            std::string reason = lxw_strerror(err);
            if (!reason.empty() && reason.back() == '.') reason.pop_back();
            fail(row, col, reason);
        }
        if (written_.rows == 0 || written_.last_row != row + 1u) {
            ++written_.rows;
            written_.last_row = row + 1u;
        }
    }

    lxw_worksheet* sheet_;
    const sheet_part& part_;
    std::vector<std::string>& shortened_;
    std::string buffer_;
    written_rows written_;
    std::string_view last_list_;
    std::string last_fitted_;
    std::size_t last_left_out_ = 0;
};

}  // namespace

written_rows write_sheet(lxw_worksheet* sheet, const sheet_part& part, std::vector<std::string>& shortened,
                         work_progress* progress) {
    sheet_cells cells(sheet, part, shortened);
    const report_table& table = *part.table;

    std::vector<column_source> columns;
    columns.reserve(table.column_count());
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const column& col = table.columns[c];
        const bool shortenable = c < part.shortenable.size() && part.shortenable[c];
        cells.text(0, static_cast<lxw_col_t>(c), table.names[c], false);
        if (col.is_text())
            columns.push_back({true, shortenable, nullptr, col.cells().data() + part.first_row,
                               col.store() ? col.store()->data() : nullptr});
        else
            columns.push_back({false, false, col.values().data() + part.first_row, nullptr, nullptr});
    }

    // Constant-memory mode writes a row out once the next one begins, so cells go strictly
    // row by row, left to right.
    for (std::size_t r = 0; r < part.rows; ++r) {
        if (r % rows_per_report == 0) {
            set_done(progress, r);
            check_cancelled(progress);
        }
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const column_source& src = columns[c];
            const auto col = static_cast<lxw_col_t>(c);
            if (!src.is_text) {
                cells.number(row, col, src.numbers[r]);
                continue;
            }
            const text_cell cell = src.cells[r];
            if (cell.is_missing()) continue;
            cells.text(row, col, std::string_view(src.store + cell.offset, cell.length), src.shortenable);
        }
    }
    set_done(progress, part.rows);
    return cells.written();
}

}  // namespace vantoro
