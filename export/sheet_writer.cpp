// Writing one run of a report table's rows as one worksheet, row by row.
#include "export/sheet_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "export/cell_text.h"
#include "export/period_list_fit.h"
#include "export/failure_reasons.h"
#include "export/sheet_xml.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace {

// Rows between two progress reports and cancellation checks: a few milliseconds of work.
constexpr std::size_t rows_per_report = 4096;
// The row XML gathered before it goes to the sheet's temporary file.
constexpr std::size_t xml_flush_bytes = std::size_t{256} << 10;

// One column as the row loop reads it: raw pointers, so that the loop stays free of lookups.
struct column_source {
    bool is_text;
    bool shortenable;
    const double* numbers;
    const text_cell* cells;
    const char* store;
};

std::string cell_name(lxw_row_t row, lxw_col_t col) {
    std::string cell;
    append_cell_reference(cell, row, col);
    return cell;
}

class sheet_cells {
public:
    sheet_cells(lxw_worksheet* sheet, const sheet_part& part, std::vector<std::string>& shortened)
        : sheet_(sheet), part_(part), shortened_(shortened) {}

    void text(lxw_row_t row, lxw_col_t col, std::string_view text, bool shortenable) {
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
        start_cell(row, col);
        append_text_cell(xml_, row, col, buffer_);
    }

    void number(lxw_row_t row, lxw_col_t col, double value) {
        if (std::isnan(value)) return;
        if (std::isinf(value)) {
            text(row, col, value > 0 ? "inf" : "-inf", false);
            return;
        }
        start_cell(row, col);
        append_number_cell(xml_, row, col, value);
    }

    // Sends the XML gathered so far to the sheet's temporary file once there is enough of it,
    // or always when `all` is set. The first failed write is kept in written().write_error, and
    // nothing more is written after it.
    void flush(bool all) {
        if (xml_.size() < xml_flush_bytes && !all) return;
        if (!xml_.empty() && written_.write_error == 0) {
            errno = 0;
            if (std::fwrite(xml_.data(), 1, xml_.size(), sheet_->optimize_tmpfile) != xml_.size())
                written_.write_error = errno != 0 ? errno : EIO;
        }
        xml_.clear();
    }

    // Closes the last row and tells the library how far the cells reach, which it writes as
    // the sheet's dimension; a sheet without cells keeps the library's empty one.
    void finish() {
        if (written_.rows > 0) {
            append_row_end(xml_);
            sheet_->dim_rowmin = first_row_;
            sheet_->dim_rowmax = static_cast<lxw_row_t>(written_.last_row - 1);
            sheet_->dim_colmin = first_col_;
            sheet_->dim_colmax = last_col_;
        }
        flush(true);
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

    [[noreturn]] void fail(lxw_row_t row, lxw_col_t col, const std::string& reason) const {
        throw export_error("the sheet \"" + part_.name + "\", cell " + cell_name(row, col) + ": " + reason);
    }

    // Opens the row of a cell about to be written when it is not open yet; a row without
    // cells is left out, as the library leaves it out.
    void start_cell(lxw_row_t row, lxw_col_t col) {
        if (written_.rows == 0 || written_.last_row != row + 1u) {
            if (written_.rows == 0) {
                first_row_ = row;
            } else {
                append_row_end(xml_);
            }
            append_row_start(xml_, row);
            ++written_.rows;
            written_.last_row = row + 1u;
        }
        first_col_ = std::min(first_col_, col);
        last_col_ = std::max(last_col_, col);
    }

    lxw_worksheet* sheet_;
    const sheet_part& part_;
    std::vector<std::string>& shortened_;
    std::string buffer_;
    std::string xml_;
    written_rows written_;
    lxw_row_t first_row_ = 0;
    lxw_col_t first_col_ = LXW_COL_MAX;
    lxw_col_t last_col_ = 0;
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
            if (cells.written().write_error != 0) return cells.written();
        }
        cells.flush(false);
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
    cells.finish();
    set_done(progress, part.rows);
    return cells.written();
}

}  // namespace vantoro
