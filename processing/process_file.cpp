// process_file: the whole processing of one report file, step by step. The order of the steps
// fixes which failure a bad file reports first.
#include "processing/result_bundle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "processing/cleaning/total_line.h"
#include "processing/statement_table.h"
#include "processing/insights/build_insights.h"
#include "processing/parallel_parts.h"
#include "processing/columns/column_choice.h"
#include "processing/reading/csv_reader.h"
#include "processing/cleaning/numeric_cleaner.h"
#include "processing/summaries/period_lists.h"
#include "processing/cleaning/sales_type.h"
#include "processing/summaries/summaries.h"
#include "processing/summaries/summary_groups.h"

namespace vantoro {

namespace {

constexpr std::string_view store_name = "Store Name";
constexpr std::string_view sales_region = "Sales Region";
constexpr std::string_view sales_type = "Sales Type";
constexpr std::string_view units_of_sold = "Units of Sold";
constexpr std::string_view final_royalty = "Final Royalty";
constexpr std::string_view sales_period = "Sales Period";

// Replaces the text column `name` by its numbers, in the same place; returns the first cells
// that did not read, with their texts.
std::vector<unreadable_cell> clean_column(report_table& table, std::string_view name, std::size_t threads,
                                         work_progress* progress) {
    const std::size_t i = table.require(name);
    column numbers = clean_numeric(table.columns[i], progress, threads);
    std::vector<unreadable_cell> unreadable = first_unreadable(table.columns[i], numbers);
    table.columns[i] = std::move(numbers);
    return unreadable;
}

// Removes `row` from a list of unreadable cells' rows, moving the later ones up.
void remove_row(std::vector<unreadable_cell>& cells, std::size_t row) {
    std::erase_if(cells, [&](const unreadable_cell& c) { return c.row == row; });
    for (unreadable_cell& c : cells)
        if (c.row > row) --c.row;
}

// Whether the reader can split at `c`: a Unicode scalar value that is neither a line end nor the
// quote character.
bool can_delimit_fields(char32_t c) {
    return c != 0 && c != U'\n' && c != U'\r' && c != U'"' && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Removes every row whose unit count or royalty is missing (and its line from `lines`); returns
// how many were removed.
std::int64_t drop_rows_without_numbers(report_table& table, std::vector<std::uint32_t>& lines) {
    const std::vector<double>& units = table[units_of_sold].values();
    const std::vector<double>& royalty = table[final_royalty].values();
    const std::size_t rows = table.row_count();
    std::vector<std::uint8_t> keep(rows);
    std::size_t kept = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        keep[row] = !std::isnan(units[row]) && !std::isnan(royalty[row]);
        kept += keep[row];
    }
    if (kept != rows) {
        table.keep_rows(keep);
        std::size_t out = 0;
        for (std::size_t row = 0; row < rows; ++row)
            if (keep[row]) lines[out++] = lines[row];
        lines.resize(out);
    }
    return static_cast<std::int64_t>(rows - kept);
}

// The position of "Sales Period", which must be there under exactly that name (no resolution).
std::size_t require_sales_period(const report_table& table) {
    const std::optional<std::size_t> period_index = table.find(sales_period);
    if (!period_index) {
        processing_error failure("CSV harus memiliki kolom 'Sales Period'.");
        failure.columns_not_found = true;
        throw failure;
    }
    return *period_index;
}

report_source::file_kind source_kind(workbook_kind kind) {
    switch (kind) {
        case workbook_kind::xlsx: return report_source::file_kind::xlsx;
        case workbook_kind::ods: return report_source::file_kind::ods;
        case workbook_kind::xls: return report_source::file_kind::xls;
        case workbook_kind::none: break;
    }
    return report_source::file_kind::text;
}

}  // namespace

result_bundle process_file(const std::string& file_path, std::optional<char32_t> delimiter,
                           work_progress* progress) {
    load_options options;
    options.delimiter = delimiter;
    return process_file(file_path, options, progress);
}

// The words for a load that ran out of memory, with what a load of the file takes: about 2.2
// times its size for a UTF-8 report (the text, a cell of 8 bytes per field, the groups; measured
// on a million-row report), rounded up to a tenth of a gigabyte (of 2^30 bytes).
std::string not_enough_memory_message(const std::string& file_path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file_path, error);
    std::string message = "Not enough memory to load this report";
    if (!error) {
        const auto tenths =
            static_cast<std::uintmax_t>(std::ceil(static_cast<double>(size) * 2.2 * 10 / double(std::uint64_t{1} << 30)));
        message += ": it needs about " + std::to_string(std::max<std::uintmax_t>(tenths, 1) / 10) + "." +
                   std::to_string(std::max<std::uintmax_t>(tenths, 1) % 10) + " GB";
    }
    return message + ". Close other programs, or split the report into smaller files, and load it again.";
}

result_bundle process_file(const std::string& file_path, const load_options& options, work_progress* progress) {
    try {
        return finish_report(read_statement(file_path, options, progress), options, progress);
    } catch (const std::bad_alloc&) {
        throw processing_error(not_enough_memory_message(file_path));
    }
}

statement_table read_statement(const std::string& file_path, const load_options& options, work_progress* progress) {
    statement_table statement;
    const std::optional<char32_t> delimiter = options.delimiter;
    const std::size_t threads = load_threads(options.threads);

    // The stages `progress` hears of, in order: "Reading" and "Splitting" (bytes of the file),
    // then "Cleaning units", "Cleaning royalties", "Cleaning sales types" and "Summarising"
    // (rows). A stop request is honoured within every stage and between the steps below.

    // 1. Decode the file (detecting its encoding unless the caller named one), detect the
    //    delimiter and the header line likewise, and read every cell as text. A file that is not
    //    text at all (binary data) is refused from its first bytes, before anything of its size
    //    is read.
    if (delimiter && !can_delimit_fields(*delimiter))
        throw processing_error("A line break, a double quote or a value that is no character cannot separate fields.");
    check_cancelled(progress);
    read_settings reading;
    reading.delimiter = delimiter;
    reading.encoding = options.encoding;
    reading.header_line = options.header_line;
    reading.record_hashes = options.insights;
    reading.threads = options.threads;
    reading.sheet = options.sheet;
    report_read read = read_report(file_path, reading, progress);
    statement.headers = read.table.names;
    report_table& table = statement.table;
    table = std::move(read.table);
    std::vector<std::uint32_t>& lines = statement.lines;
    lines = std::move(read.row_lines);
    if (!lines.empty()) statement.last_line = *std::max_element(lines.begin(), lines.end());
    // Rows repeated exactly, while every cell is still the file's text.
    check_cancelled(progress);
    statement.repeated =
        options.insights ? repeated_rows_check(table, read.record_hashes, lines, threads) : data_check{};
    read.record_hashes.release();
    statement.delimiter = read.delimiter;
    statement.source.encoding = read.encoding;
    statement.source.encoding_detected = !options.encoding;
    statement.source.stray_bytes = read.stray_bytes;
    statement.source.stray_byte_lines = std::move(read.stray_byte_lines);
    statement.source.header_line = read.header_line;
    statement.source.header_below_title = read.header_below_title;
    statement.source.kind = source_kind(read.kind);
    statement.source.sheets = std::move(read.sheets);
    statement.source.sheet = read.sheet;

    std::size_t file_columns = 0;
    std::vector<unreadable_cell>& unreadable_units = statement.unreadable_units;
    std::vector<unreadable_cell>& unreadable_royalty = statement.unreadable_royalty;
    try {
        // 2. Find the required columns under whatever spelling the file uses (or as the caller
        //    chose them) and rename them; fails listing the missing and the available columns.
        check_cancelled(progress);
        settled_columns settled = settle_columns(table, options);
        statement.source.columns = std::move(settled.sources);
        statement.source.columns_chosen = settled.chosen;
        statement.source.layout_remembered = settled.layout_remembered;
        file_columns = settled.file_columns;

        // 3. Units and royalty become numbers, each column keeping its place.
        begin_stage(progress, "Cleaning units", table.row_count());
        unreadable_units = clean_column(table, units_of_sold, threads, progress);
        begin_stage(progress, "Cleaning royalties", table.row_count());
        unreadable_royalty = clean_column(table, final_royalty, threads, progress);
    } catch (processing_error& e) {
        // Required columns not found may come from splitting at the wrong delimiter (a
        // workbook's cells are never split at one).
        if (statement.source.kind == report_source::file_kind::text) e.split_delimiter = statement.delimiter;
        throw;
    }

    // A last row that holds the totals of the rows above is no sale: it is left out and its
    // line reported, never counted as a store or a dropped row. A row that only adds up (it names
    // a sale) is kept, and its line reported so that the user can look at it.
    const total_row_finding total =
        find_total_row(table, file_columns, table.require(units_of_sold), table.require(final_royalty));
    if (total.kept_equal_to_sums) statement.source.last_row_equals_sum_above = lines[*total.kept_equal_to_sums];
    if (total.total) {
        const std::size_t row = *total.total;
        statement.source.total_line = lines[row];
        std::vector<std::uint8_t> keep(table.row_count(), 1);
        keep[row] = 0;
        table.keep_rows(keep);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row));
        remove_row(unreadable_units, row);
        remove_row(unreadable_royalty, row);
    }

    // Every column the later steps use is there, checked in the order those steps meet them, so
    // the failure a file reports is the one a whole load reports, and a statement that comes
    // back can always be finished.
    table.require(sales_type);
    require_sales_period(table);
    table.require(store_name);
    table.require(sales_region);
    return statement;
}

result_bundle finish_report(statement_table statement, const load_options& options, work_progress* progress) {
    result_bundle bundle;
    const std::size_t threads = load_threads(options.threads);
    report_table table = std::move(statement.table);
    std::vector<std::uint32_t> lines = std::move(statement.lines);
    bundle.delimiter = statement.delimiter;
    bundle.source = std::move(statement.source);

    // 4. Rows lacking either number are dropped and counted; other missing cells stay.
    check_cancelled(progress);
    // Their first lines and unreadable texts are noted while the lines are still all there.
    data_check dropped = dropped_rows_check(0, statement.unreadable_units, statement.unreadable_royalty, lines);
    bundle.dropped_rows = drop_rows_without_numbers(table, lines);
    dropped.count = static_cast<std::size_t>(bundle.dropped_rows);

    // 5. Normalise the sales type; afterwards no sales type is missing.
    const std::size_t type_index = table.require(sales_type);
    begin_stage(progress, "Cleaning sales types", table.row_count());
    table.columns[type_index] =
        normalize_sales_type_column(std::move(table.columns[type_index]), progress, threads);

    // 6. "Sales Period" must be there under exactly that name (no resolution).
    const std::size_t period_index = require_sales_period(table);

    // 7. Period lists per store and per region (the store column is looked up first, so a bad
    //    store column is the one reported). One pass over the rows gathers every group and total
    //    that the summaries below need.
    const column& stores = table[store_name];
    const column& regions = table[sales_region];
    begin_stage(progress, "Summarising", table.row_count());
    summary_groups groups =
        gather_summary_groups(stores, table.columns[type_index], regions, table.columns[period_index],
                              table[units_of_sold], table[final_royalty], progress, threads);
    // 8.-10. The summaries, and beside them, on a thread of their own when there are several,
    // the periods, the largest stores and regions and the rows that deserve a second look: the
    // summaries are built on one thread, and both only read the groups.
    const bool insights_beside = options.insights && threads > 1;
    auto summarise = [&] {
        check_cancelled(progress);
        const period_lists store_periods = build_period_lists(groups.stores, groups.periods, groups.store_periods);
        check_cancelled(progress);
        const period_lists region_periods = build_period_lists(groups.regions, groups.periods, groups.region_periods);
        // 8. Store summary, sorted by average.
        check_cancelled(progress);
        bundle.store_summary = build_store_summary(groups, store_periods);
        // 9. Store x sales type x region detail, in group order. Every row of a store points at
        //    the one stored copy of the store's period list.
        check_cancelled(progress);
        bundle.detail_ext = build_detail_ext(groups, store_periods);
        // 10. Region summary, sorted by average.
        check_cancelled(progress);
        bundle.region = build_region_summary(groups, region_periods);
        if (options.insights) begin_stage(progress, "Looking for insights", table.row_count());
    };
    auto look_for_insights = [&](std::size_t insight_threads) {
        bundle.insights = build_insights(groups, table[units_of_sold], table[final_royalty], lines, std::move(dropped),
                                         std::move(statement.repeated), insight_threads);
    };
    run_parts(insights_beside ? 2 : 1, [&](std::size_t part) {
        if (part == 1) {
            look_for_insights(threads - 1);
            return;
        }
        summarise();
        if (options.insights && !insights_beside) {
            check_cancelled(progress);
            look_for_insights(threads);
        }
    });
    if (options.insights) {
        check_cancelled(progress);
        set_done(progress, table.row_count());
    }
    groups.row_stores.release();
    groups.row_regions.release();

    // 11. The cleaned rows complete the bundle.
    bundle.df_cleaned = std::move(table);
    bundle.row_lines = std::move(lines);
    return bundle;
}

}  // namespace vantoro
