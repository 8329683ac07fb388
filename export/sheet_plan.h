// Which worksheets a result bundle becomes.
#pragma once

#include <cstddef>
#include <vector>

#include "export/sheet_writer.h"
#include "processing/result_bundle.h"

namespace vantoro {

// "Store_Summary", "Detail_Extended", "Region_Summary" and "Raw_Cleaned", in that order. A table
// with more rows than `max_data_rows` goes on over further sheets named after it
// ("Raw_Cleaned (2)", "Raw_Cleaned (3)", ...), each with the header row, placed right after it,
// so that nothing is lost and the four tables keep their names and order. The "Sales Period"
// column of the three summaries, a list this program builds, may be shortened to fit a cell.
// Throws export_error when a table has more columns than `max_columns`.
std::vector<sheet_part> plan_sheets(const result_bundle& bundle, std::size_t max_data_rows, std::size_t max_columns);

}  // namespace vantoro
