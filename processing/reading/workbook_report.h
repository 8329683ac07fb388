// A workbook read as a report: one of its sheets becomes the text of a comma-separated report,
// which the reader then splits, header, title lines and all, exactly as it splits a CSV file.
#pragma once

#include <string>

#include "processing/reading/csv_reader.h"

namespace vantoro {

/// Reads the workbook at `path` (of `kind`, as workbook_kind_of() told) as read_report() reads a
/// text report, with `settings` (its encoding and delimiter do not apply). The sheet read is
/// `settings.sheet` (by name, or failing that by place from 1), or else the first sheet whose
/// header names the five required columns, or else the one where the column proposal finds the
/// most columns (the first of equals). Row lines are sheet row numbers. Throws processing_error
/// naming the file for a sheet that does not exist, a sheet with a formula whose result was never
/// saved, and whatever keeps the workbook from being read.
report_read read_workbook_report(const std::string& path, workbook_kind kind, const read_settings& settings,
                                 work_progress* progress);

}  // namespace vantoro
