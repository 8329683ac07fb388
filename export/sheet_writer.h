// Writing one run of a report table's rows as one worksheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <xlsxwriter.h>

#include "processing/report_table.h"
#include "processing/work_progress.h"

namespace vantoro {

// One worksheet of the workbook: the header row of `table`, then its rows from `first_row` on.
struct sheet_part {
    std::string name;
    const report_table* table = nullptr;
    std::size_t first_row = 0;
    std::size_t rows = 0;
    // By column: true for texts this program made (period lists), which are shortened to fit a
    // cell; a text from the report that does not fit fails the export instead.
    std::vector<bool> shortenable;
};

// What the workbook library was given for one sheet, for checking the finished file.
struct written_rows {
    std::uint64_t rows = 0;      // rows holding at least one cell (the library writes only those)
    std::uint64_t last_row = 0;  // the 1-based number of the last of them, 0 when there is none
};

// Writes `part` into `sheet`, a worksheet of a workbook in constant-memory mode. Numbers become
// numeric cells and texts text cells, never formulas. A missing value (a missing text, an empty
// text, NaN) leaves its cell empty, and an infinite number becomes the text "inf" or "-inf",
// since a spreadsheet cell cannot hold it.
// Each shortened text adds one line to `shortened` naming the sheet, the row and the column.
// `progress` hears of the rows done and may stop the work (work_cancelled) every few thousand
// rows. Throws export_error naming the sheet and the cell when a text is too long for a cell or
// the workbook library refuses a cell.
written_rows write_sheet(lxw_worksheet* sheet, const sheet_part& part, std::vector<std::string>& shortened,
                         work_progress* progress);

}  // namespace vantoro
