// Writing a result bundle as a four-sheet XLSX workbook.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "processing/result_bundle.h"
#include "processing/work_progress.h"

namespace vantoro {

// A failed export; the message describes what went wrong, for standard error.
class export_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a successful export wants the user to know.
struct export_outcome {
    // One readable line per derived text (a period list) that was shortened to fit its cell,
    // naming the sheet, the row and the column.
    std::vector<std::string> shortened_cells;
};

// Writes "Store_Summary", "Detail_Extended", "Region_Summary" and "Raw_Cleaned" to `path`,
// replacing any file there only once the new workbook is complete. `progress`, when given, hears
// of each sheet and may stop the work (work_cancelled is thrown then, and no file is replaced).
// Throws export_error.
export_outcome write_workbook(const result_bundle& bundle, const std::string& path,
                              work_progress* progress = nullptr);

}  // namespace vantoro
