// The first rows of a report as a load would read them, for choosing its columns before (or
// instead of) loading it whole.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "processing/load_options.h"
#include "processing/report_table.h"

namespace vantoro {

struct report_preview {
    /// The header and the first rows, every cell text or missing, read with the settings below.
    report_table table;
    text_encoding encoding = text_encoding::utf8;
    char32_t delimiter = U',';
    /// The file line of the header (1 is the first line).
    std::size_t header_line = 1;
    /// propose_columns(table), with for_headers set to the table's headers.
    column_choice proposal;
    /// For statement columns the proposal picked by score, another header that fits them too
    /// (propose_columns_and_runners_up): the dialog shows its values beside the pick's.
    std::vector<std::pair<std::string, std::string>> runners_up;
};

/// Reads the start of the report at `path` (at most a few hundred kilobytes, whatever the
/// file's size) with `options` (its column choice is not used), and proposes its columns.
/// At most `max_rows` rows are kept. Throws processing_error as a load would for a file that
/// cannot be read or split.
report_preview preview_report(const std::string& path, const load_options& options, std::size_t max_rows = 50);

}  // namespace vantoro
