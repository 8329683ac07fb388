// Writing one report table as one worksheet, row by row.
#include "export/sheet_writer.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "export/cell_text.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace {

// One column as the row loop reads it: raw pointers, so that the loop stays free of lookups.
struct column_source {
    bool is_text;
    const double* numbers;
    const text_cell* cells;
    const char* store;
};

class sheet_cells {
public:
    sheet_cells(lxw_worksheet* sheet, const std::string& sheet_name)
        : sheet_(sheet), sheet_name_(sheet_name) {}

    void text(lxw_row_t row, lxw_col_t col, std::string_view text) {
        // The workbook library writes nothing for an empty text either; skipping it is explicit.
        if (text.empty()) return;
        make_cell_text(text, buffer_);
        check(worksheet_write_string(sheet_, row, col, buffer_.c_str(), nullptr), row, col);
    }

    void number(lxw_row_t row, lxw_col_t col, double value) {
        if (std::isnan(value)) return;
        if (std::isinf(value)) {
            text(row, col, value > 0 ? "inf" : "-inf");
            return;
        }
        // The library writes 16 significant digits, and the few doubles above this bound would
        // round up past the largest double, which readers take for infinity or reject.
        constexpr double largest_16_digit = 1.797693134862315e308;
        if (std::fabs(value) > largest_16_digit) value = std::copysign(largest_16_digit, value);
        check(worksheet_write_number(sheet_, row, col, value, nullptr), row, col);
    }

private:
    void check(lxw_error err, lxw_row_t row, lxw_col_t col) const {
        if (err == LXW_NO_ERROR) return;
        char cell[LXW_MAX_CELL_NAME_LENGTH];
        lxw_rowcol_to_cell(cell, row, col);
        std::string reason = lxw_strerror(err);
        if (!reason.empty() && reason.back() == '.') reason.pop_back();
        throw export_error("the sheet \"" + sheet_name_ + "\", cell " + cell + ": " + reason);
    }

    lxw_worksheet* sheet_;
    const std::string& sheet_name_;
    std::string buffer_;
};

}  // namespace

void write_sheet(lxw_worksheet* sheet, const std::string& sheet_name, const report_table& table) {
    sheet_cells cells(sheet, sheet_name);

    std::vector<column_source> columns;
    columns.reserve(table.column_count());
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const column& col = table.columns[c];
        cells.text(0, static_cast<lxw_col_t>(c), table.names[c]);
        if (col.is_text())
            columns.push_back({true, nullptr, col.cells().data(), col.store() ? col.store()->data() : nullptr});
        else
            columns.push_back({false, col.values().data(), nullptr, nullptr});
    }

    // Constant-memory mode writes a row out once the next one begins, so cells go strictly
    // row by row, left to right.
    const std::size_t rows = table.row_count();
    for (std::size_t r = 0; r < rows; ++r) {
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
            cells.text(row, col, std::string_view(src.store + cell.offset, cell.length));
        }
    }
}

}  // namespace vantoro
