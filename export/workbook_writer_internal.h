// The workbook writer with its sheet limits as a parameter, so that tests can reach a limit
// without building a table of a million rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "export/workbook_writer.h"

namespace vantoro::workbook_detail {

// How much one worksheet holds, and when its part needs the ZIP64 format. The defaults are the
// limits of the XLSX format and a size with a safe margin below the 4 GiB of plain zip.
struct sheet_limits {
    std::size_t max_data_rows = 1'048'575;  // rows below the header row
    std::size_t max_columns = 16'384;
    std::uint64_t zip64_above_bytes = std::uint64_t{3} << 30;  // estimated XML of the largest sheet
};

// write_workbook() with the given limits: a table with more rows goes on over further sheets,
// one with more columns fails the export before anything is written.
export_outcome write_workbook(const result_bundle& bundle, const std::string& path, const sheet_limits& limits,
                              work_progress* progress = nullptr);

}  // namespace vantoro::workbook_detail
