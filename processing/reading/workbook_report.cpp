#include "processing/reading/workbook_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>

#include "processing/columns/column_proposal.h"
#include "processing/columns/column_resolver.h"
#include "processing/quoted_list.h"
#include "processing/reading/orcus_workbook.h"
#include "processing/reading/record_splitter.h"
#include "processing/reading/xls_workbook.h"

namespace vantoro {

namespace {

// The rows of a sheet looked at to tell whether it holds a statement.
constexpr std::uint32_t sheet_sample_rows = 300;
constexpr std::size_t sheet_sample_table_rows = 50;

std::string kind_name(workbook_kind kind) {
    switch (kind) {
        case workbook_kind::xlsx: return "XLSX";
        case workbook_kind::ods: return "ODS";
        case workbook_kind::xls: return "XLS";
        case workbook_kind::none: break;
    }
    return "workbook";
}

std::vector<std::string> sheet_names(const workbook_grid& workbook) {
    std::vector<std::string> names;
    for (const sheet_grid& sheet : workbook.sheets) names.push_back(sheet.name);
    return names;
}

// The sheet `wanted` names: by its name, or failing that by its place from 1.
std::size_t named_sheet(const std::string& path, const workbook_grid& workbook, const std::string& wanted) {
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i)
        if (workbook.sheets[i].name == wanted) return i;
    std::size_t place = 0;
    const auto [end, error] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), place);
    if (error == std::errc() && end == wanted.data() + wanted.size() && place >= 1 && place <= workbook.sheets.size())
        return place - 1;
    throw processing_error("The workbook " + quoted_path(path) + " has no sheet '" + wanted + "'. Its sheets: " +
                           quoted_list(sheet_names(workbook)) + ".");
}

// How well a sheet's start reads as a statement: 100 when its header names the five required
// columns, else the number of statement columns the proposal finds; -1 for a sheet without
// cells or one that does not split.
int statement_score(const std::string& path, const workbook_grid& workbook, const sheet_grid& sheet,
                    const read_settings& settings) {
    if (sheet.cells.empty()) return -1;
    try {
        read_settings sample = settings;
        sample.delimiter = U',';
        sample.max_rows = sheet_sample_table_rows;
        sample.record_hashes = false;
        sample.threads = 1;
        report_read read;
        split_report_text(path, write_sheet_text(workbook, sheet, sheet_sample_rows).text, true, false, sample, read,
                          nullptr);
        const column_resolution resolved = find_col(read.table.names, required_columns());
        if (std::all_of(resolved.begin(), resolved.end(), [](const auto& r) { return r.second.has_value(); }))
            return 100;
        const column_choice proposal = propose_columns(read.table);
        return static_cast<int>(std::count_if(proposal.picks.begin(), proposal.picks.end(),
                                              [](const auto& pick) { return pick.second.has_value(); }));
    } catch (const processing_error&) {
        return -1;
    }
}

std::size_t chosen_sheet(const std::string& path, const workbook_grid& workbook, const read_settings& settings) {
    if (settings.sheet) return named_sheet(path, workbook, *settings.sheet);
    if (workbook.sheets.size() == 1) return 0;
    std::size_t best = 0;
    int best_score = -2;
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        const int score = statement_score(path, workbook, workbook.sheets[i], settings);
        if (score == 100) return i;
        if (score > best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

std::uint64_t file_size(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace

report_read read_workbook_report(const std::string& path, workbook_kind kind, const read_settings& settings,
                                 work_progress* progress) {
    const std::uint64_t size = file_size(path);
    begin_stage(progress, "Reading", size);
    workbook_grid workbook =
        kind == workbook_kind::xls ? read_xls_workbook(path, progress) : read_orcus_workbook(path, kind, progress);
    if (workbook.sheets.empty())
        throw processing_error("The " + kind_name(kind) + " workbook " + quoted_path(path) +
                               " has no sheets. Open it in a spreadsheet program to check it holds the statement.");
    const std::size_t index = chosen_sheet(path, workbook, settings);
    sheet_grid& sheet = workbook.sheets[index];
    if (sheet.formula_without_result) {
        const auto [row, column] = *sheet.formula_without_result;
        throw processing_error("The workbook " + quoted_path(path) + " has a formula without a saved result in cell " +
                               cell_name(row, column) + " of sheet '" + sheet.name +
                               "' (the program that wrote it did not calculate it). Open it in a spreadsheet "
                               "program, save it again so that the results are stored, and load it again.");
    }
    check_cancelled(progress);

    report_read out;
    out.kind = kind;
    out.sheets = sheet_names(workbook);
    out.sheet = index;
    // A preview needs the start of the sheet only.
    const std::uint32_t max_rows =
        settings.max_rows == std::numeric_limits<std::size_t>::max()
            ? UINT32_MAX
            : static_cast<std::uint32_t>(std::min<std::size_t>(settings.max_rows + sheet_sample_rows, UINT32_MAX));
    sheet_text text = write_sheet_text(workbook, sheet, max_rows);
    // The cells are no longer needed; their memory goes before the text is split.
    workbook = workbook_grid{};
    set_done(progress, size);

    read_settings reading = settings;
    reading.delimiter = U',';
    reading.encoding = text_encoding::utf8;
    const std::vector<std::uint32_t>& row_of_line = text.row_of_line;
    if (settings.header_line && !row_of_line.empty()) {
        // The header is named by its sheet row; the text line where that row starts.
        const auto line = std::find(row_of_line.begin() + 1, row_of_line.end(), *settings.header_line);
        reading.header_line = line == row_of_line.end() ? row_of_line.size() : line - row_of_line.begin();
    }
    try {
        split_report_text(path, std::move(text.text), true, false, reading, out, progress);
    } catch (processing_error& e) {
        // A sheet's cells are never split at a delimiter that could be chosen otherwise.
        e.split_delimiter.reset();
        throw;
    }
    out.encoding = text_encoding::utf8;
    if (!row_of_line.empty()) {
        const auto row = [&](std::size_t line) { return line < row_of_line.size() ? row_of_line[line] : line; };
        out.header_line = row(out.header_line);
        for (std::uint32_t& line : out.row_lines) line = static_cast<std::uint32_t>(row(line));
    }
    return out;
}

}  // namespace vantoro
