// The workbook writer with its sheet limits as a parameter, so that tests can reach a limit
// without building a table of a million rows, and with points at which a test can change the
// target's folder during the export as another user might.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "export/workbook_writer.h"

namespace vantoro::workbook_detail {

// How much one worksheet holds, and when its part needs the ZIP64 format. The defaults are the
// limits of the XLSX format and a size with a safe margin below the 4 GiB of plain zip. The
// other settings let tests reach block borders with small tables and compare outputs.
struct sheet_limits {
    std::size_t max_data_rows = 1'048'575;  // rows below the header row
    std::size_t max_columns = 16'384;
    std::uint64_t zip64_above_bytes = std::uint64_t{3} << 30;  // estimated XML of the largest sheet
    std::size_t rows_per_block = 0;  // rows made and compressed as one task; 0: about 1 MiB of XML
    unsigned threads = 0;            // threads making blocks; 0: one per core
    std::time_t created = 0;         // the workbook's creation time; 0: now
};

// The moments of an export at which an export_step_hook is called.
enum class export_step {
    staged,          // the staged file exists in the target's folder, empty; no sheet is written yet
    before_replace,  // the checked workbook is in the staged file, which is about to be renamed
    replaced,        // the staged file has been renamed onto the target, not yet confirmed there
};

// Where an export's files are while it runs.
struct export_files {
    std::string folder;          // the target's folder
    std::string target_name;     // the target's name in it
    std::string staged_name;     // the staged file's name in it
    std::string scratch_folder;  // the private folder where the workbook is packed
};

using export_step_hook = std::function<void(export_step, const export_files&)>;

// write_workbook() with the given limits: a table with more rows goes on over further sheets,
// one with more columns fails the export before anything is written. `hook`, when given, is
// called at each export_step on the exporting thread.
export_outcome write_workbook(const result_bundle& bundle, const std::string& path, const sheet_limits& limits,
                              work_progress* progress = nullptr, const export_step_hook& hook = nullptr);

}  // namespace vantoro::workbook_detail
