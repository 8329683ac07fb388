// The XML of one worksheet's rows, made a block of rows at a time so that blocks can be made on
// several threads at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/workbook_parts.h"
#include "processing/report_table.h"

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

// What the XML of some rows holds, for checking the finished file.
struct written_rows {
    std::uint64_t rows = 0;      // rows holding at least one cell (only those are written)
    std::uint64_t last_row = 0;  // the 1-based number of the last of them, 0 when there is none
    // One line per shortened text naming the sheet, the row and the column.
    std::vector<std::string> shortened;
};

// The cells `part` will hold: found without writing them, from the first and last cell of each
// column, so that the sheet's dimension can open its XML before any row is made.
sheet_extent measure_sheet(const sheet_part& part);

// Appends to `xml` the header row of `part` (row 1), when it has a cell.
written_rows write_header_row(const sheet_part& part, std::string& xml);

// Appends to `xml` the rows of `part` from its `first`-th data row (0-based, below the header)
// on, `count` of them. Numbers become numeric cells that read back as exactly the same double,
// and texts text cells, never formulas. A missing value (a missing text, an empty text, NaN)
// leaves its cell empty and a row without cells is left out; an infinite number becomes the text
// "inf" or "-inf", since a spreadsheet cell cannot hold it. A period list too long for a cell is
// shortened (and named in written_rows::shortened); any other text too long for a cell throws
// export_error naming the sheet and the cell. Returns early, with the rows made so far, once
// `stop` is set (it is looked at every few thousand rows).
written_rows write_rows(const sheet_part& part, std::size_t first, std::size_t count, std::string& xml,
                        const std::atomic<bool>& stop);

}  // namespace vantoro
