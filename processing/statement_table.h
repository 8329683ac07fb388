// The two halves of a load: one statement read on its own terms up to its cleaned numbers, and
// the report finished from such a table (rows dropped, sales types normalised, summaries,
// insights). process_file runs both on one file; several statements are read one by one and
// finished once, as one table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "processing/insights/build_insights.h"
#include "processing/result_bundle.h"

namespace vantoro {

/// One statement read and cleaned up to its numbers: every column settled and renamed, units and
/// royalty as numbers, a closing total line left out; no row dropped yet.
struct statement_table {
    report_table table;
    /// The file line of each row (the header is line 1), in row order.
    std::vector<std::uint32_t> lines;
    /// The first cells of units and royalty that did not read (rows of `table`).
    std::vector<unreadable_cell> unreadable_units, unreadable_royalty;
    /// Rows repeated exactly within the statement (empty without insights).
    data_check repeated;
    /// The file's headers as read, before any renaming.
    std::vector<std::string> headers;
    char32_t delimiter = 0;
    report_source source;
    /// The largest file line a row of the statement starts on (0 without rows).
    std::uint32_t last_line = 0;
};

/// Steps 1 to 3 of a load and the total line, and the checks that every later step's columns are
/// there ("Sales Type", "Sales Period", "Store Name", "Sales Region", in the order a load meets
/// them), so a table that comes back can always be finished. Throws processing_error (and
/// work_cancelled) as process_file does, with the same messages in the same order.
statement_table read_statement(const std::string& file_path, const load_options& options,
                               work_progress* progress = nullptr);

/// The words for a load of `file_path` that ran out of memory, with about what it needs.
std::string not_enough_memory_message(const std::string& file_path);

/// Steps 4 to 11: drops the rows without numbers, normalises the sales types, builds the
/// summaries and the insights. `statement.lines` may be any ascending numbering of the rows.
result_bundle finish_report(statement_table statement, const load_options& options,
                            work_progress* progress = nullptr);

}  // namespace vantoro
