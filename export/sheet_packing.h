// Making and compressing a worksheet's XML on every core, a block of rows per task, and storing
// it in the workbook's zip package in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "export/sheet_writer.h"
#include "export/workbook_check.h"
#include "export/zip_package.h"
#include "processing/work_progress.h"

namespace vantoro {

struct packing_settings {
    unsigned threads = 1;             // threads that make and compress blocks
    std::size_t rows_per_block = 1;   // data rows per block
    int level = 1;                    // zlib's compression level
};

// What was stored for one worksheet.
struct packed_sheet {
    std::uint64_t rows = 0;      // <row> elements, the header row included
    std::uint64_t last_row = 0;  // the 1-based number of the last, 0 when there is none
    std::vector<std::string> shortened;
    // The member's data as its pieces, for checking them on several threads (export/workbook_check.h).
    std::vector<piece_span> pieces;
};

// Stores `part` as the member `member_name` of `zip`: its head (with the dimension of `extent`
// and the header row), its rows in blocks of `settings.rows_per_block` made and deflated by
// `settings.threads` threads, at most two blocks per thread in memory at once, and its tail.
// The output does not depend on the number of threads: each block is compressed on its own and
// the blocks are stored in order. `progress` hears of the rows stored, and a cancel it asks for
// is answered within a few tens of milliseconds: work_cancelled is thrown once the threads have
// stopped. An export_error from a block (a text too long for its cell) is thrown as the first
// block in order that failed gives it, the same as one thread would give it; a failed write
// throws package_write_error.
packed_sheet pack_sheet(const sheet_part& part, const sheet_extent& extent, bool selected, zip_package& zip,
                        const std::string& member_name, const packing_settings& settings, work_progress* progress);

}  // namespace vantoro
