// ODS and XLS workbooks are parsed by libraries (liborcus, FreeXL) that can crash on a damaged
// file: fuzzing found FreeXL reading past a stack buffer on a few changed bytes of an XLS, and
// liborcus' parser thread failing an assertion on malformed content.xml. Their parsing therefore
// runs in a child process, so that such a file fails its load with a message and the program
// goes on.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "processing/reading/workbook_grid.h"
#include "processing/work_progress.h"

namespace vantoro {

/// What a workbook read gives: its sheets' names, the sheet chosen, and that sheet's text.
struct workbook_sheet_text {
    std::vector<std::string> sheets;
    std::size_t sheet = 0;
    sheet_text text;
};

/// Runs `read`, which parses the workbook at `path` with a spreadsheet library, in a child
/// process, and hands back what it gave; `read` reports its progress into the object it is
/// given. Throws what `read` throws (processing_error with its message, std::bad_alloc);
/// processing_error saying the file is damaged when the child ends without an answer (it
/// crashed); work_cancelled, having stopped the child, when `progress` asks to stop.
workbook_sheet_text read_workbook_isolated(const std::string& path,
                                           const std::function<workbook_sheet_text(work_progress*)>& read,
                                           work_progress* progress);

/// For tests: what the next children do instead of reading, as a library might on a damaged file.
enum class workbook_child_for_tests { reads, crashes, hangs };
void set_workbook_child_for_tests(workbook_child_for_tests mode);

}  // namespace vantoro
