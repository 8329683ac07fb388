// The preview: the reader on the start of the file, and the proposal on what it read.
#include "processing/report_preview.h"

#include "processing/columns/column_proposal.h"
#include "processing/reading/csv_reader.h"

namespace vantoro {

namespace {

// How much of the file a preview reads: enough for the header and the first rows of any
// statement, little enough to answer at once whatever the file's size.
constexpr std::size_t preview_bytes = std::size_t{256} << 10;
constexpr std::size_t smallest_preview_bytes = std::size_t{16} << 10;

}  // namespace

report_preview preview_report(const std::string& path, const load_options& options, std::size_t max_rows) {
    read_settings settings;
    settings.delimiter = options.delimiter;
    settings.encoding = options.encoding;
    settings.header_line = options.header_line;
    settings.max_rows = max_rows;
    settings.sheet = options.sheet;
    settings.max_bytes = preview_bytes;
    // A quoted field still open where the read stopped fails the split; a shorter start, cut at
    // an earlier line end, shows the rows before it.
    for (;;) {
        try {
            report_read read = read_report(path, settings, nullptr);
            report_preview preview;
            preview.table = std::move(read.table);
            preview.encoding = read.encoding;
            preview.delimiter = read.delimiter;
            preview.header_line = read.header_line;
            column_proposal proposal = propose_columns_and_runners_up(preview.table);
            preview.proposal = std::move(proposal.choice);
            preview.proposal.for_headers = preview.table.names;
            preview.runners_up = std::move(proposal.runners_up);
            return preview;
        } catch (const processing_error&) {
            if (settings.max_bytes <= smallest_preview_bytes) throw;
            settings.max_bytes /= 2;
        }
    }
}

}  // namespace vantoro
