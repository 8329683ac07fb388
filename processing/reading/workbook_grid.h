// The cells of a workbook's sheets as the spreadsheet libraries hand them over: kept sparse (one
// small record a filled cell, nothing for an empty one), then written out as the text of a
// comma-separated report so that a sheet goes through the very same reading as a CSV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processing/text_store.h"

namespace vantoro {

/// What a workbook file is, told by its content.
enum class workbook_kind { none, xlsx, ods, xls };

/// One filled cell. 16 bytes, so that a sheet of a million rows by eight columns takes 128 MB
/// at most while it is read.
struct grid_cell {
    enum class kind : std::uint8_t {
        text,         // `payload`: the index of its text in workbook_grid::texts
        shared_text,  // `payload`: the index of its text in workbook_grid::shared_texts
        number,     // `payload`: the double's bits
        boolean,    // `payload`: 0 or 1
        date_time,  // `payload`: packed_date_time()
    };
    std::uint32_t row = 0;
    std::uint16_t column = 0;
    kind type = kind::text;
    std::uint8_t unused = 0;
    std::uint64_t payload = 0;
};

/// A date and time packed into a cell's payload: year, month, day, hour, minute, whole seconds.
std::uint64_t packed_date_time(int year, int month, int day, int hour, int minute, int second);

/// How a number format shows a number.
enum class number_shown : std::uint8_t { number, day, day_and_time, month };

/// Tells from a spreadsheet number format code ("yyyy-mm-dd", "mmm yy", "#,##0.00") whether it
/// shows a date: a day ("d" or a day name), a month without a day (year and month only), a day
/// with a time; anything else (a time alone, a percentage, a plain number) shows a number.
number_shown number_format_shows(std::string_view code);
/// The same for a built-in format of the OOXML format table (ids 14-22 and 45-47 are dates and
/// times; 17 "mmm-yy" is a month).
number_shown builtin_number_format_shows(std::size_t id);

/// One sheet: its name and its filled cells.
struct sheet_grid {
    std::string name;
    std::vector<grid_cell> cells;
    /// (index into `cells`, cell format) for the number cells that carry a format.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> formats;
    /// Whether `cells` are in row, then column order.
    bool ordered = true;
    /// The first cell that holds a formula with no saved result, as (row, column).
    std::optional<std::pair<std::uint32_t, std::uint32_t>> formula_without_result;

    void add(std::uint32_t row, std::uint32_t column, grid_cell::kind type, std::uint64_t payload);
    /// Puts the cells in row, then column order; of two cells in one place the later one stays.
    void order();
};

/// A whole workbook as read.
struct workbook_grid {
    std::vector<sheet_grid> sheets;
    /// The workbook's shared strings (rich text as its plain text), by their index.
    std::vector<std::string> shared_texts;
    /// Every other text (inline strings, formula results), one a cell.
    std::vector<std::string> texts;
    /// For each cell format, how it shows a number (number when unknown).
    std::vector<number_shown> formats;
    /// Day 0 of the date serial numbers: 1899-12-30 for the 1900 system, 1904-01-01 for the 1904 one.
    int origin_year = 1899, origin_month = 12, origin_day = 30;
};

/// The text of a sheet as a comma-separated report: each sheet row on its own line (row 1 on
/// line 1, an empty row an empty line), fields quoted where they hold a comma, a quote at their
/// start or a line break. Numbers are written as the shortest text that reads back as the same
/// double (a whole number without ".0"), date-formatted numbers as "2024-03-15" or "2024-03",
/// booleans as TRUE and FALSE. Columns to the left of the leftmost filled cell are left out.
/// `max_rows`: only the rows before that sheet row (a preview of the sheet).
struct sheet_text {
    std::shared_ptr<text_store> text;
    /// When a cell holds a line break the text's lines no longer match the sheet's rows: then
    /// for each text line (index 1 is line 1) the sheet row it belongs to; empty otherwise.
    std::vector<std::uint32_t> row_of_line;
};
sheet_text write_sheet_text(const workbook_grid& workbook, const sheet_grid& sheet,
                            std::uint32_t max_rows = UINT32_MAX);

/// Writes a sheet's text as write_sheet_text() describes, a cell at a time: the cells must come
/// in row order, and in column order within a row.
class sheet_text_writer {
public:
    /// `first_column`: the column written as the first field of each line (no cell may lie left
    /// of it). When the leftmost filled cell lies further right, finish() drops the empty fields
    /// before it.
    explicit sheet_text_writer(std::uint32_t first_column = 0) : first_column_(first_column), next_(first_column) {}
    /// Makes room for `bytes` of text, so that a text whose size is known never grows by copies.
    void reserve(std::size_t bytes) { out_.reserve(bytes); }
    std::size_t size() const { return out_.size(); }
    std::size_t capacity() const { return out_.capacity(); }
    std::uint32_t first_column() const { return first_column_; }

    void cell(std::uint32_t row, std::uint32_t column, std::string_view text);
    sheet_text finish();

private:
    std::string out_;
    std::uint32_t first_column_;
    std::uint32_t leftmost_ = UINT32_MAX;  // the leftmost filled cell's column
    std::uint32_t row_ = 0;                // the sheet row (from 0) of the text's current line
    std::uint32_t lines_ = 1;              // the text line being written
    std::uint32_t next_;                   // the next field's column on the current line
    bool broken_lines_ = false;
    std::vector<std::uint32_t> row_of_line_;
};

/// Day 0 of a workbook's date serial numbers.
struct date_origin {
    int year = 1899, month = 12, day = 30;
};
/// Appends a date serial number as a date ("2024-03-15", "2024-03" when `shown` is a month, with
/// its time of day when `shown` is a day and time and it has one); a number far outside any
/// calendar stays a number.
void append_serial_date(std::string& out, date_origin origin, double serial, number_shown shown);
/// Appends a date and time the way a date cell shows: "2024-03-15", its time when it is not
/// midnight, or "2024-03" for a month.
void append_date_time(std::string& out, int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                      unsigned second, bool month_only);

/// "A1"-style name of a cell (row and column from 0).
std::string cell_name(std::uint32_t row, std::uint32_t column);

}  // namespace vantoro
