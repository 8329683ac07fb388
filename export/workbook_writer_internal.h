// The workbook writer with its sheet limits as a parameter, so that tests can reach a limit
// without building a table of a million rows.
#pragma once

#include <cstddef>
#include <string>

#include "processing/result_bundle.h"

namespace vantoro::workbook_detail {

// How much one worksheet holds. The defaults are the limits of the XLSX format.
struct sheet_limits {
    std::size_t max_data_rows = 1'048'575;  // rows below the header row
    std::size_t max_columns = 16'384;
};

// write_workbook() with the given limits; a table beyond them fails the export before
// anything is written.
void write_workbook(const result_bundle& bundle, const std::string& path, const sheet_limits& limits);

}  // namespace vantoro::workbook_detail
