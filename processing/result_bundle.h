// The result bundle of one report and process_file, the whole processing of a report file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "processing/insights/report_insights.h"
#include "processing/load_options.h"
#include "processing/report_table.h"
#include "processing/work_progress.h"

namespace vantoro {

// How a report was read: what detection found or the user chose.
struct report_source {
    text_encoding encoding = text_encoding::utf8;
    // Whether the encoding was detected (no encoding was chosen).
    bool encoding_detected = true;
    // Bytes of a UTF-8 report that were not UTF-8 and were read as Windows-1252 characters: how
    // many, and the file lines of the first of them.
    std::size_t stray_bytes = 0;
    std::vector<std::size_t> stray_byte_lines;
    // The file line of the header (1 is the first line, as an editor counts).
    std::size_t header_line = 1;
    // Whether the header stands below title lines: found by detection, or chosen.
    bool header_below_title = false;
    // For each statement column ("Store Name", ..., "Sales Period"), the file's header that was
    // read for it, or nullopt when the report does not have it (every row then holds
    // not_in_report_text).
    std::vector<std::pair<std::string, std::optional<std::string>>> columns;
    // Whether a column choice or the proposal decided any column, rather than the resolver.
    bool columns_chosen = false;
    // The file line of a last row that held the totals of the rows above and was left out.
    std::optional<std::size_t> total_line;
    // The file line of a last row kept as a sale although its units and royalty equal the sums of
    // the rows above (it names a store, region, type or period, or has no total label).
    std::optional<std::size_t> last_row_equals_sum_above;
    // Whether a remembered layout (load_options::layouts) decided the columns.
    bool layout_remembered = false;
    /// What the file is: text (CSV and the like), or a workbook kind.
    enum class file_kind { text, xlsx, ods, xls } kind = file_kind::text;
    /// A workbook's sheets in workbook order, and the place of the one read (empty for text).
    std::vector<std::string> sheets;
    std::size_t sheet = 0;
};

// One statement of a load of several: how it was read and what it brought.
struct statement_info {
    enum class state {
        loaded,       // its rows are in the report
        same_bytes,   // left out: the same bytes as `duplicate_of`
        overlapping,  // left out until kept: half or more of its rows are in `duplicate_of`
        failed,       // not read: `error` says why
    };
    std::string path;
    std::string file_name;
    state status = state::loaded;
    // The statement it repeats (same_bytes, overlapping): its place in the list.
    std::optional<std::size_t> duplicate_of;
    // The failure's message (failed), and whether a column choice can mend it.
    std::string error;
    bool columns_not_found = false;
    // How it was read (for a failed statement, as far as known).
    char32_t delimiter = 0;
    report_source source;
    // The file's headers as read, before any renaming: the key a layout is remembered by.
    std::vector<std::string> headers;
    // Rows kept and dropped; the units and royalty of the kept rows (royalty as in the report,
    // before any conversion).
    std::size_t rows = 0;
    std::int64_t dropped_rows = 0;
    double units = 0;
    double royalty = 0;
    // The first and last sales period of the kept rows (calendar order when every period reads as
    // a date, else text order); nullopt without periods.
    std::optional<std::string> first_period, last_period;
    // The currencies its royalties are in: from a currency column or the royalty header; empty
    // when it names none.
    std::vector<std::string> currencies;
    // A share of its rows repeated in another statement (overlapping), 0..1.
    double repeated_share = 0;
    // Where its rows are in df_cleaned (loaded only), and the number added to its file lines to
    // make the report's line numbers (row_lines, the insights' lines) unique across statements.
    std::size_t first_row = 0;
    std::uint32_t line_offset = 0;
    // The file's size and a fingerprint of its bytes, to recognise it again.
    std::uint64_t file_size = 0;
    std::uint64_t fingerprint = 0;
};

// The currencies of a load: which ones its royalties are in, and the conversion applied.
struct currency_summary {
    // Every currency named, in first-met order.
    std::vector<std::string> found;
    // The currency royalties were converted to, when rates were given and applied.
    std::optional<std::string> converted_to;
    // Currencies found for which no rate was given (their royalties stay as they are).
    std::vector<std::string> missing_rates;
    // Whether royalties in different currencies are added as they are: the warning the window
    // shows until rates are given.
    bool mixed_unconverted() const { return !converted_to ? found.size() > 1 : !missing_rates.empty(); }
};

struct result_bundle {
    // The kept rows of the report, every column in file order, the five required columns under
    // their fixed names, "Units of Sold" and "Final Royalty" as numbers, "Sales Type" normalised.
    report_table df_cleaned;
    // Store Name, Total_Units, Total_Royalty, Avg_Royalty_Per_Play, Est_Low, Est_High, Sales Period.
    report_table store_summary;
    // Store Name, Sales Type, Sales Period, Sales Region, Avg Royalty, Higher Royalty, Lower Royalty.
    report_table detail_ext;
    // Sales Region, Total_Units, Total_Royalty, Avg_Royalty_Per_Play, Sales Period.
    report_table region;
    // Data rows removed because their unit count or royalty did not read as a number.
    std::int64_t dropped_rows = 0;
    // The delimiter the file was read with: the one the caller named, or the detected one.
    char32_t delimiter = 0;
    // Encoding, header line, columns and left-out total line of the read.
    report_source source;
    // The file line (the header is line 1) of each row of df_cleaned.
    std::vector<std::uint32_t> row_lines;
    // Periods, the largest stores and regions, and the rows that deserve a second look.
    report_insights insights;
    // The statements of a load of several, in the order given (empty for process_file).
    std::vector<statement_info> statements;
    currency_summary currencies;
};

// Reads the report at `file_path` and builds its result bundle. The file is split at `delimiter`
// when one is given, otherwise at the detected one. `progress`, when given, hears of each stage
// and may stop the work (work_cancelled is thrown then, within a few milliseconds of the request
// on a quiet machine). The stages, in order: "Reading" and "Splitting" (done and total in bytes
// of the file; "Decoding" comes between them for a file that is not UTF-8), "Cleaning units",
// "Cleaning royalties", "Cleaning sales types", "Summarising" and "Looking for insights" (in rows).
// Throws processing_error with the user-visible message when the file cannot be read, a
// required column is missing, or the "Sales Period" column is absent, and when the load runs out
// of memory ("Not enough memory to load this report: it needs about N GB. ...").
result_bundle process_file(const std::string& file_path, std::optional<char32_t> delimiter = std::nullopt,
                           work_progress* progress = nullptr);

// The same with every reading setting (delimiter, encoding, header line, column choice); the
// defaults of load_options read a report as the call above does. A column choice that names a
// header the file lacks, one header for two columns, or "not in this report" for a column that
// must be there fails with processing_error saying so.
result_bundle process_file(const std::string& file_path, const load_options& options,
                           work_progress* progress = nullptr);

}  // namespace vantoro
