// Workbooks in the old binary format (XLS, BIFF) read with FreeXL.
#pragma once

#include <string>

#include "processing/reading/workbook_grid.h"
#include "processing/work_progress.h"

namespace vantoro {

/// Every sheet of the XLS workbook at `path`, in workbook order: numbers as their doubles, texts
/// as UTF-8, date cells as "2024-03-15" (with the time when it is not midnight). Throws
/// processing_error naming the file when it is protected by a password or FreeXL cannot read it.
workbook_grid read_xls_workbook(const std::string& path, work_progress* progress);

}  // namespace vantoro
