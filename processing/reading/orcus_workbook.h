// ODS workbooks read with liborcus: its import interface hands every cell straight to the sparse
// grid of the sheet (no document model of the workbook is built). XLSX workbooks have their own
// reader (xlsx_sheet_reader).
#pragma once

#include <string>

#include "processing/reading/workbook_grid.h"
#include "processing/work_progress.h"

namespace vantoro {

/// Every sheet of the ODS workbook at `path`, in workbook order. Throws
/// processing_error naming the file when liborcus cannot read it (a damaged archive or part),
/// and work_cancelled when `progress` asks to stop.
workbook_grid read_ods_workbook(const std::string& path, work_progress* progress);

}  // namespace vantoro
