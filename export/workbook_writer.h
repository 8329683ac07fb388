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

// Writes "Store_Summary", "Detail_Extended", "Region_Summary" and "Raw_Cleaned" to `path`; a
// table with more rows than a sheet holds goes on over "Raw_Cleaned (2)" and so on, right after
// it. The finished workbook is read back and checked, and replaces any regular file at `path`
// only then; a folder, named pipe, device or socket there is refused.
// The sheets' rows are made and compressed in blocks on every core (export/sheet_packing.h), the
// numbers written as the shortest text that reads back as the very double. The workbook is
// packed in a private folder of this process (export/scratch_space.h); it reaches the target's
// folder only through a file the export creates there itself and
// writes through its own descriptor, and is renamed onto the target, which must then be that very
// file (export/staged_file.h). Nothing is written, truncated or removed through a link the export
// did not make; another user's link at `path` in a folder open to others is refused, and a folder
// changed by someone else during the export fails it with a message saying so.
// `progress`, when given, hears of each stage ("Writing sheet 1 of 4: Store_Summary" with its
// rows, "Packing the workbook", "Checking the workbook") and may stop the work: work_cancelled is
// thrown then, no file is replaced and no temporary file stays. Every stage looks for a cancel
// at least every block of rows, a few milliseconds of work.
// Throws export_error whose message is the reason alone (the caller names the path).
// Call prepare_export_signals() (export/export_signals.h) once at program start.
export_outcome write_workbook(const result_bundle& bundle, const std::string& path,
                              work_progress* progress = nullptr);

}  // namespace vantoro
