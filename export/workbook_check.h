// Reading a finished workbook back before it replaces anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "processing/work_progress.h"

namespace vantoro {

// What one worksheet must hold, as the writer gave it to the workbook library.
struct expected_sheet {
    std::string name;
    std::uint64_t rows = 0;      // <row> elements
    std::uint64_t last_row = 0;  // the number of the last one, 0 when there are none
};

// Checks the workbook at `path`, whose worksheets the library wrote in the order of `sheets`:
// its zip directory is whole and names every worksheet part; every member inflates to exactly
// its recorded size and checksum; and each worksheet part ends as a complete worksheet
// (</worksheet>) whose <row> elements are as many as expected, strictly ascending, the last
// one numbered as expected. The workbook library does not check every write it makes (a full
// temporary folder while it packs a sheet gives a cut-off sheet and a success), so only what is
// read back counts.
// `progress` hears of the rows checked and may stop the work. Throws export_error saying what
// is wrong.
void check_workbook(const std::string& path, const std::vector<expected_sheet>& sheets, work_progress* progress);
// The same for the workbook open at `fd` (read with pread, so its offset does not matter).
void check_workbook(int fd, const std::vector<expected_sheet>& sheets, work_progress* progress);

}  // namespace vantoro
