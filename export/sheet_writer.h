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

// What was written for one sheet, for checking the finished file.
struct written_rows {
    std::uint64_t rows = 0;      // rows holding at least one cell (only those are written)
    std::uint64_t last_row = 0;  // the 1-based number of the last of them, 0 when there is none
    int write_error = 0;         // the errno of a failed write to the sheet's temporary file, or 0
};

// Writes `part` into `sheet`, a worksheet of a workbook in constant-memory mode: the rows' XML
// (export/sheet_xml.h) goes straight into the sheet's temporary file, which the library packs as
// the sheet's data, and the sheet's dimension is set to the cells written. Numbers become
// numeric cells that read back as exactly the same double, and texts text cells, never formulas. A missing value (a missing text, an empty
// text, NaN) leaves its cell empty, and an infinite number becomes the text "inf" or "-inf",
// since a spreadsheet cell cannot hold it.
// Each shortened text adds one line to `shortened` naming the sheet, the row and the column.
// `progress` hears of the rows done and may stop the work (work_cancelled) every few thousand
// rows. Throws export_error naming the sheet and the cell when a text is too long for a cell. A
// write to the temporary file that fails ends the sheet early with written_rows::write_error set.
written_rows write_sheet(lxw_worksheet* sheet, const sheet_part& part, std::vector<std::string>& shortened,
                         work_progress* progress);

}  // namespace vantoro
