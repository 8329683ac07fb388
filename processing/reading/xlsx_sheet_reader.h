// An XLSX worksheet read straight into the text of its sheet: the part is inflated a step at a
// time and scanned for its rows and cells, and each cell's text is written as it is found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "processing/reading/workbook_grid.h"
#include "processing/reading/xlsx_book.h"
#include "processing/reading/zip_part_reader.h"
#include "processing/work_progress.h"

namespace vantoro {

struct xlsx_sheet_read {
    /// The sheet's text, as write_sheet_text() describes it.
    sheet_text text;
    /// How many filled cells the text holds.
    std::size_t cells = 0;
    /// The first cell (row, column from 0) holding a formula without a saved result.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> formula_without_result;
};

/// Reads sheet `sheet` of `book` (open in `archive`): the rows before sheet row `max_rows` (from
/// 0), and no more of the part than they take. Throws processing_error naming the file when the
/// part is damaged or inflates beyond the workbook's limit, work_cancelled on a stop.
/// `progress`: its "Reading" stage counts bytes of the file, `progress_share` of which this
/// sheet's reading stands for.
xlsx_sheet_read read_xlsx_sheet(zip_archive& archive, const xlsx_book& book, std::size_t sheet, std::uint32_t max_rows,
                                work_progress* progress = nullptr, std::uint64_t progress_share = 0);

}  // namespace vantoro
