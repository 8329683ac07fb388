#include "processing/reading/workbook_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>

#include "processing/columns/column_proposal.h"
#include "processing/columns/column_resolver.h"
#include "processing/quoted_list.h"
#include "processing/reading/isolated_workbook_read.h"
#include "processing/reading/orcus_workbook.h"
#include "processing/reading/record_splitter.h"
#include "processing/reading/xls_workbook.h"
#include "processing/reading/xlsx_book.h"
#include "processing/reading/xlsx_sheet_reader.h"
#include "processing/reading/zip_part_reader.h"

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

template <typename Sheets>
std::vector<std::string> sheet_names(const Sheets& sheets) {
    std::vector<std::string> names;
    for (const auto& sheet : sheets) names.push_back(sheet.name);
    return names;
}

// The sheet `wanted` names: by its name, or failing that by its place from 1.
std::size_t named_sheet(const std::string& path, const std::vector<std::string>& names, const std::string& wanted) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == wanted) return i;
    std::size_t place = 0;
    const auto [end, error] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), place);
    if (error == std::errc() && end == wanted.data() + wanted.size() && place >= 1 && place <= names.size())
        return place - 1;
    throw processing_error("The workbook " + quoted_path(path) + " has no sheet '" + wanted + "'. Its sheets: " +
                           quoted_list(names) + ".");
}

// A sheet's first rows as text (nullopt for a sheet without cells), to tell whether it holds a
// statement.
using sheet_sample = std::function<std::optional<sheet_text>(std::size_t sheet)>;

// How well a sheet's start reads as a statement: 100 when its header names the five required
// columns, else the number of statement columns the proposal finds; -1 for a sheet without
// cells or one that does not split.
int statement_score(const std::string& path, std::optional<sheet_text> sample_text, const read_settings& settings) {
    if (!sample_text) return -1;
    try {
        read_settings sample = settings;
        sample.delimiter = U',';
        sample.max_rows = sheet_sample_table_rows;
        sample.record_hashes = false;
        sample.threads = 1;
        report_read read;
        split_report_text(path, std::move(sample_text->text), true, false, sample, read, nullptr);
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

std::size_t chosen_sheet(const std::string& path, const std::vector<std::string>& names, const sheet_sample& sample,
                         const read_settings& settings) {
    if (settings.sheet) return named_sheet(path, names, *settings.sheet);
    if (names.size() == 1) return 0;
    std::size_t best = 0;
    int best_score = -2;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int score = statement_score(path, sample(i), settings);
        if (score == 100) return i;
        if (score > best_score) {
            best = i;
            best_score = score;
        }
    }
    return best;
}

[[noreturn]] void refuse_formula_without_result(const std::string& path, const std::string& sheet,
                                                std::pair<std::uint32_t, std::uint32_t> cell) {
    throw processing_error("The workbook " + quoted_path(path) + " has a formula without a saved result in cell " +
                           cell_name(cell.first, cell.second) + " of sheet '" + sheet +
                           "' (the program that wrote it did not calculate it). Open it in a spreadsheet "
                           "program, save it again so that the results are stored, and load it again.");
}

[[noreturn]] void refuse_empty_workbook(const std::string& path, workbook_kind kind) {
    throw processing_error("The " + kind_name(kind) + " workbook " + quoted_path(path) +
                           " has no sheets. Open it in a spreadsheet program to check it holds the statement.");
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
    report_read out;
    out.kind = kind;
    // A preview needs the start of the sheet only.
    const std::uint32_t max_rows =
        settings.max_rows == std::numeric_limits<std::size_t>::max()
            ? UINT32_MAX
            : static_cast<std::uint32_t>(std::min<std::size_t>(settings.max_rows + sheet_sample_rows, UINT32_MAX));
    sheet_text text;
    if (kind == workbook_kind::xlsx) {
        // The sheets are read one at a time, straight into their text, and only as far as needed.
        zip_archive archive(path);
        const xlsx_book book = read_xlsx_book(archive, progress);
        out.sheets = sheet_names(book.sheets);
        if (out.sheets.empty()) refuse_empty_workbook(path, kind);
        out.sheet = chosen_sheet(
            path, out.sheets,
            [&](std::size_t i) -> std::optional<sheet_text> {
                xlsx_sheet_read sample = read_xlsx_sheet(archive, book, i, sheet_sample_rows);
                if (sample.cells == 0) return std::nullopt;
                return std::move(sample.text);
            },
            settings);
        check_cancelled(progress);
        xlsx_sheet_read read = read_xlsx_sheet(archive, book, out.sheet, max_rows, progress, size);
        if (read.formula_without_result)
            refuse_formula_without_result(path, out.sheets[out.sheet], *read.formula_without_result);
        text = std::move(read.text);
    } else {
        // The library parses the workbook in a child process, which also picks the sheet and
        // writes its text, so that only that text comes back.
        workbook_sheet_text read = read_workbook_isolated(
            path,
            [&](work_progress* reading_progress) {
                const workbook_grid workbook = kind == workbook_kind::xls ? read_xls_workbook(path, reading_progress)
                                                                          : read_ods_workbook(path, reading_progress);
                workbook_sheet_text got;
                got.sheets = sheet_names(workbook.sheets);
                if (got.sheets.empty()) refuse_empty_workbook(path, kind);
                got.sheet = chosen_sheet(
                    path, got.sheets,
                    [&](std::size_t i) -> std::optional<sheet_text> {
                        if (workbook.sheets[i].cells.empty()) return std::nullopt;
                        return write_sheet_text(workbook, workbook.sheets[i], sheet_sample_rows);
                    },
                    settings);
                const sheet_grid& sheet = workbook.sheets[got.sheet];
                if (sheet.formula_without_result)
                    refuse_formula_without_result(path, sheet.name, *sheet.formula_without_result);
                check_cancelled(reading_progress);
                got.text = write_sheet_text(workbook, sheet, max_rows);
                return got;
            },
            progress);
        out.sheets = std::move(read.sheets);
        out.sheet = read.sheet;
        text = std::move(read.text);
    }
    // The cells and the shared strings went with their block: only the text stays to be split.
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
