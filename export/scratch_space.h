// The temporary space the workbook library needs while it writes a workbook.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "processing/report_table.h"

namespace vantoro {

// The size of the worksheet XML that `table` becomes, estimated on the generous side: per cell
// the markup with its reference plus the text's bytes, per row the row markup.
std::uint64_t estimated_sheet_bytes(const report_table& table);
// The same for the `rows` rows from `first_row` on, below the header row.
std::uint64_t estimated_sheet_bytes(const report_table& table, std::size_t first_row, std::size_t rows);

// The folder for the workbook library's temporary files: the one TMPDIR names, /tmp when TMPDIR
// is not set, and `target_folder` (where the workbook goes, so known to be usable) when TMPDIR
// is empty or names no folder this process can write in.
std::string choose_scratch_folder(const std::string& target_folder);

// Throws export_error when the file system of `folder` has fewer than `needed` bytes free.
//
// The workbook library keeps each sheet's XML in temporary files until it packs the workbook,
// and it does not check the writes to those files: on a full disk it would pack a cut-off sheet
// and report success. Checking the free space first turns that case into a clear failure.
void require_free_space(const std::string& folder, std::uint64_t needed);

}  // namespace vantoro
