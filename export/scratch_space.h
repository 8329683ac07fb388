// The temporary space the workbook library needs while it writes a workbook.
#pragma once

#include <cstdint>
#include <string>

#include "processing/report_table.h"

namespace vantoro {

// The size of the worksheet XML that `table` becomes, estimated on the generous side: per cell
// the markup with its reference plus the text's bytes, per row the row markup.
std::uint64_t estimated_sheet_bytes(const report_table& table);

// Throws export_error when the file system of `folder` has fewer than `needed` bytes free.
//
// The workbook library keeps each sheet's XML in temporary files until it packs the workbook,
// and it does not check the writes to those files: on a full disk it would pack a cut-off sheet
// and report success. Checking the free space first turns that case into a clear failure.
void require_free_space(const std::string& folder, std::uint64_t needed);

}  // namespace vantoro
