// Writing one report table as one worksheet.
#pragma once

#include <string>

#include <xlsxwriter.h>

#include "processing/report_table.h"

namespace vantoro {

// Writes `table` into `sheet`, a worksheet of a workbook in constant-memory mode: the column
// names in the first row from the first column on, then one row per table row in table order.
// Numbers become numeric cells and texts text cells, never formulas. A missing value (a missing
// text, an empty text, NaN) leaves its cell empty, and an infinite number becomes the text "inf"
// or "-inf", since a spreadsheet cell cannot hold it.
// Checks the answer of every cell write; throws export_error naming the sheet and the cell when
// the workbook library refuses one.
void write_sheet(lxw_worksheet* sheet, const std::string& sheet_name, const report_table& table);

}  // namespace vantoro
