// ODS and XLS workbooks are parsed by libraries (liborcus, FreeXL) that can crash on a damaged
// file: fuzzing found FreeXL reading past a stack buffer on a few changed bytes of an XLS, and
// liborcus' parser thread failing an assertion on malformed content.xml. Their parsing therefore
// runs in a child process, so that such a file fails its load with a message and the program
// goes on.
#pragma once

#include <string>

#include "processing/reading/workbook_grid.h"
#include "processing/work_progress.h"

namespace vantoro {

/// The cells of the ODS or XLS workbook at `path` (`kind` says which), read in a child process
/// and handed back whole. Throws what the reading throws (processing_error naming the file,
/// std::bad_alloc); processing_error saying the file is damaged when the child ends without an
/// answer (it crashed); work_cancelled, having stopped the child, when `progress` asks to stop.
workbook_grid read_workbook_isolated(const std::string& path, workbook_kind kind, work_progress* progress);

/// For tests: what the next children do instead of reading, as a library might on a damaged file.
enum class workbook_child_for_tests { reads, crashes, hangs };
void set_workbook_child_for_tests(workbook_child_for_tests mode);

}  // namespace vantoro
