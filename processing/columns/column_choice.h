// Settling which column of a report is which statement column: the resolver's answer, the
// user's choice, or the proposal; then renaming the columns so that every later stage finds them
// under their fixed names.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "processing/load_options.h"
#include "processing/report_table.h"

namespace vantoro {

/// For each statement column, the file's header read for it (nullopt: not in the report).
using statement_column_sources = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct settled_columns {
    statement_column_sources sources;
    /// Whether a choice or the proposal decided any column.
    bool chosen = false;
    /// The columns that come from the file; those added for columns not in the report follow.
    std::size_t file_columns = 0;
    /// Whether a remembered layout (load_options::layouts) decided the columns.
    bool layout_remembered = false;
};

/// Settles and renames the statement columns of `table`.
///
/// Without an applicable choice and without `options.propose_columns`, this is exactly the
/// resolver (resolve_required_columns), failing the same way; "Sales Period" is then left to the
/// exact-name check that follows the cleaning. A choice applies when its `for_headers` is empty
/// or equal to the table's headers; its picks are taken as they are, other required columns are
/// resolved as usual, and with `propose_columns` the proposal fills what is still missing.
/// Chosen headers are renamed to their statement names; another column that already has such a
/// name is renamed to "NAME (not used)"; a column chosen as not in the report is added at the
/// end, every cell holding not_in_report_text.
///
/// Throws processing_error (with columns_not_found) listing what is missing, as the resolver
/// does, and processing_error with a sentence of its own when the choice names a header the
/// file lacks, gives one header to two columns, or leaves out a column that must be there.
settled_columns settle_columns(report_table& table, const load_options& options);

/// The header and the first `rows` rows of `table`, sharing its texts.
report_table first_rows(const report_table& table, std::size_t rows);

}  // namespace vantoro
