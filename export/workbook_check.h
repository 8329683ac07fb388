// Reading a finished workbook back before it replaces anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "processing/report_table.h"
#include "processing/work_progress.h"

namespace vantoro {

// A piece of a worksheet member's deflated data that starts afresh and ends on a byte (export/
// deflate_pieces.h): where it lies in the member's data, how much XML it inflates to, and which of
// the sheet's data rows (0-based, below the header row) it holds.
struct piece_span {
    std::uint64_t packed_offset = 0;
    std::uint64_t packed_size = 0;
    std::uint64_t size = 0;
    std::size_t first_data_row = 0;
    std::size_t data_rows = 0;
};

// What one worksheet must hold, as the writer wrote it.
struct expected_sheet {
    std::string name;
    std::uint64_t rows = 0;      // <row> elements
    std::uint64_t last_row = 0;  // the number of the last one, 0 when there are none
    // The table whose rows from `first_row` on the sheet holds below its header row, `data_rows`
    // of them: each of its finite numbers, row by row, must read back from the sheet's number
    // cells as exactly that double, bit for bit. No table: the numbers are not compared.
    const report_table* table = nullptr;
    std::size_t first_row = 0;
    std::size_t data_rows = 0;
};

// Checks the workbook at `path`, whose worksheets were written in the order of `sheets`:
// its zip directory is whole and names every worksheet part; every member inflates to exactly
// its recorded size and checksum; and each worksheet part ends as a complete worksheet
// (</worksheet>) whose <row> elements are as many as expected, strictly ascending, the last
// one numbered as expected; and, where a table is given, its number cells (<v>) are the table's
// finite numbers in order, each parsed as a double equal bit for bit. Only what is read back
// counts: a write that failed unseen, or a fault anywhere between the rows and the disk, shows
// here before the workbook replaces anything.
// `progress` hears of the rows checked and may stop the work. Throws export_error saying what
// is wrong.
void check_workbook(const std::string& path, const std::vector<expected_sheet>& sheets, work_progress* progress);
// The same for the workbook open at `fd` (read with pread, so its offset does not matter).
void check_workbook(int fd, const std::vector<expected_sheet>& sheets, work_progress* progress);
// The same for a workbook whose worksheet members were written in pieces: `pieces[i]` lists
// those of sheets[i] in order. They are inflated and their numbers compared on every core, each
// piece on its own, and together they must cover the member's data exactly.
void check_workbook(int fd, const std::vector<expected_sheet>& sheets,
                    const std::vector<std::vector<piece_span>>& pieces, work_progress* progress);

}  // namespace vantoro
