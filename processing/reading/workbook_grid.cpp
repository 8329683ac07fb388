#include "processing/reading/workbook_grid.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>

#include "processing/unicode_text.h"

namespace vantoro {

std::uint64_t packed_date_time(int year, int month, int day, int hour, int minute, int second) {
    const auto field = [](int value, int bits) {
        return static_cast<std::uint64_t>(std::clamp(value, 0, (1 << bits) - 1));
    };
    return field(year, 16) << 40 | field(month, 8) << 32 | field(day, 8) << 24 | field(hour, 8) << 16 |
           field(minute, 8) << 8 | field(second, 8);
}

number_shown number_format_shows(std::string_view code) {
    // Only the first section counts (the one for positive numbers); quoted text, escaped
    // characters and [bracketed] parts (colours, locales, elapsed times) show no date part.
    bool year = false, month_or_minute = false, day = false, hour = false, second = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';') break;
        if (c == '"') {
            const std::size_t end = code.find('"', i + 1);
            if (end == std::string_view::npos) break;
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const std::size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos) break;
            i = end;
        } else {
            switch (c | 0x20) {
                case 'y': year = true; break;
                case 'm': month_or_minute = true; break;
                case 'd': day = true; break;
                case 'h': hour = true; break;
                case 's': second = true; break;
                default: break;
            }
        }
    }
    if (day) return hour || second ? number_shown::day_and_time : number_shown::day;
    // "m" beside "h" or "s" is minutes; beside a year, or alone, the month: a month shown without
    // its year still reads with it.
    if (year || (month_or_minute && !hour && !second)) return number_shown::month;
    return number_shown::number;
}

number_shown builtin_number_format_shows(std::size_t id) {
    if (id == 17) return number_shown::month;
    if ((id >= 14 && id <= 16) || id == 30 || id == 31 || (id >= 27 && id <= 29) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return number_shown::day;
    if (id == 22) return number_shown::day_and_time;
    return number_shown::number;
}

void sheet_grid::add(std::uint32_t row, std::uint32_t column, grid_cell::kind type, std::uint64_t payload) {
    if (!cells.empty()) {
        const grid_cell& last = cells.back();
        if (row < last.row || (row == last.row && column <= last.column)) ordered = false;
    }
    grid_cell cell;
    cell.row = row;
    cell.column = static_cast<std::uint16_t>(column);
    cell.type = type;
    cell.payload = payload;
    cells.push_back(cell);
}

void sheet_grid::order() {
    if (ordered) return;
    // Cells come out of order when formula results arrive after the sheet (liborcus hands them
    // over at the end): a stable sort of their places keeps the later of two cells in one place,
    // and the formats follow their cells to the new places.
    std::vector<std::uint32_t> order(cells.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return cells[a].row != cells[b].row ? cells[a].row < cells[b].row : cells[a].column < cells[b].column;
    });
    std::vector<std::uint32_t> place(cells.size());
    std::vector<grid_cell> sorted;
    sorted.reserve(cells.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const grid_cell& cell = cells[order[i]];
        if (!sorted.empty() && sorted.back().row == cell.row && sorted.back().column == cell.column)
            sorted.back() = cell;
        else
            sorted.push_back(cell);
        place[order[i]] = static_cast<std::uint32_t>(sorted.size() - 1);
    }
    for (auto& [cell, format] : formats) cell = place[cell];
    std::sort(formats.begin(), formats.end());
    cells = std::move(sorted);
    ordered = true;
}

std::string cell_name(std::uint32_t row, std::uint32_t column) {
    std::string letters;
    for (std::uint64_t c = std::uint64_t{column} + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(std::uint64_t{row} + 1);
}

namespace {

void append_two_digits(std::string& out, unsigned value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

void append_date(std::string& out, int year, unsigned month, unsigned day, bool with_day) {
    char buffer[8];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, year);
    if (year >= 0 && year < 1000) out.append(4 - static_cast<std::size_t>(end - buffer), '0');
    out.append(buffer, end);
    out += '-';
    append_two_digits(out, month);
    if (with_day) {
        out += '-';
        append_two_digits(out, day);
    }
}

void append_time(std::string& out, unsigned hour, unsigned minute, unsigned second) {
    out += ' ';
    append_two_digits(out, hour);
    out += ':';
    append_two_digits(out, minute);
    out += ':';
    append_two_digits(out, second);
}

// The shortest text that reads back as exactly `value` (std::to_chars guarantees the round
// trip); a whole number has no fraction.
void append_number(std::string& out, double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

// What a field holds that its writing must mind. One pass over the field: a search for each of
// the characters (std::string_view::find_first_of calls memchr once a character) took 13% of a
// large sheet's load.
struct field_marks {
    bool needs_quotes = false;  // a comma, a line break or a leading quote
    bool line_break = false;
    bool beyond_ascii = false;  // bytes of characters past ASCII (which must form valid UTF-8)
};

field_marks marks_of(std::string_view text) {
    field_marks marks;
    if (!text.empty() && text.front() == '"') marks.needs_quotes = true;
    unsigned char high = 0;
    for (const char c : text) {
        high |= static_cast<unsigned char>(c);
        if (c == ',') marks.needs_quotes = true;
        else if (c == '\n' || c == '\r') marks.needs_quotes = marks.line_break = true;
    }
    marks.beyond_ascii = (high & 0x80) != 0;
    return marks;
}

// `text` with each byte that is not part of valid UTF-8 as U+FFFD: a workbook's XML is UTF-8,
// and a damaged one must not bring invalid text into the report.
std::string mended_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (std::size_t at = 0; at < text.size();) append_utf8(out, decode_utf8(text, at));
    return out;
}

void append_field(std::string& out, std::string_view text, const field_marks& marks) {
    if (!marks.needs_quotes) {
        out.append(text);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

// A date serial number shown as a date: day 0 is the workbook's origin; the fraction is the time
// of day, rounded to the second.
void append_serial_date(std::string& out, date_origin origin, double serial, number_shown shown) {
    using namespace std::chrono;
    const double whole = std::floor(serial);
    // Far outside any calendar a statement uses: the number stays a number.
    if (!(whole > -700000 && whole < 3000000)) {
        append_number(out, serial);
        return;
    }
    long long seconds = std::llround((serial - whole) * 86400.0);
    long long days = static_cast<long long>(whole);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const sys_days first{year{origin.year} / origin.month / origin.day};
    const year_month_day date{first + std::chrono::days{days}};
    append_date(out, static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), shown != number_shown::month);
    if (shown == number_shown::day_and_time && seconds != 0)
        append_time(out, static_cast<unsigned>(seconds / 3600), static_cast<unsigned>(seconds / 60 % 60),
                    static_cast<unsigned>(seconds % 60));
}

void append_date_time(std::string& out, int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                      unsigned second, bool month_only) {
    append_date(out, year, month, day, !month_only);
    if (!month_only && (hour != 0 || minute != 0 || second != 0)) append_time(out, hour, minute, second);
}

void sheet_text_writer::cell(std::uint32_t row, std::uint32_t column, std::string_view text) {
    leftmost_ = std::min(leftmost_, column);
    for (; row_ < row; ++row_) {
        out_ += '\n';
        ++lines_;
        if (broken_lines_) row_of_line_.push_back(row_ + 2);
        next_ = first_column_;
    }
    // One comma before every field but the line's first, empty fields included.
    if (next_ <= column) {
        out_.append(column - next_ + (next_ == first_column_ ? 0 : 1), ',');
        next_ = column + 1;
    }
    const field_marks marks = marks_of(text);
    if (marks.beyond_ascii && find_invalid_utf8(text) != std::string_view::npos) {
        const std::string mended = mended_utf8(text);
        append_field(out_, mended, marks_of(mended));
    } else {
        append_field(out_, text, marks);
    }
    if (marks.line_break) {
        if (!broken_lines_) {
            // Until now every line was its row's.
            broken_lines_ = true;
            row_of_line_.resize(lines_ + 1);
            for (std::uint32_t line = 0; line <= lines_; ++line) row_of_line_[line] = line;
        }
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '\n' || (text[at] == '\r' && !(at + 1 < text.size() && text[at + 1] == '\n'))) {
                ++lines_;
                row_of_line_.push_back(row_ + 1);
            }
        }
    }
}

sheet_text sheet_text_writer::finish() {
    out_ += '\n';
    if (leftmost_ != UINT32_MAX && leftmost_ > first_column_) {
        // Every row with a cell starts with at least this many empty fields: drop them, in place.
        // A row starts at the text's start and after each line break outside a quoted field; a
        // field is quoted when it starts with a quote.
        const std::size_t drop = leftmost_ - first_column_;
        std::size_t write = 0;
        bool row_start = true, field_start = true, quoted = false;
        for (std::size_t read = 0; read < out_.size(); ++read) {
            if (row_start) {
                row_start = false;
                for (std::size_t dropped = 0; dropped < drop && read + 1 < out_.size() && out_[read] == ','; ++dropped)
                    ++read;
            }
            const char c = out_[read];
            out_[write++] = c;
            if (quoted) {
                if (c == '"') {
                    if (read + 1 < out_.size() && out_[read + 1] == '"')
                        out_[write++] = out_[++read];
                    else
                        quoted = false;
                }
                continue;
            }
            if (field_start && c == '"') {
                quoted = true;
                field_start = false;
            } else if (c == ',') {
                field_start = true;
            } else if (c == '\n') {
                field_start = row_start = true;
            } else {
                field_start = false;
            }
        }
        out_.resize(write);
    }
    sheet_text result;
    if (broken_lines_) result.row_of_line = std::move(row_of_line_);
    result.text = text_store::adopt(std::move(out_));
    return result;
}

sheet_text write_sheet_text(const workbook_grid& workbook, const sheet_grid& sheet, std::uint32_t max_rows) {
    std::uint16_t first_column = UINT16_MAX;
    std::size_t cell_count = 0;
    for (const grid_cell& cell : sheet.cells) {
        if (cell.row >= max_rows) break;
        first_column = std::min(first_column, cell.column);
        ++cell_count;
    }
    sheet_text_writer writer(cell_count == 0 ? 0 : first_column);
    // About 10 bytes a cell: a statement's texts and numbers are short; the text grows if not.
    writer.reserve(cell_count * 10 + 64);
    const date_origin origin{workbook.origin_year, workbook.origin_month, workbook.origin_day};
    std::size_t next_format = 0;
    std::string text;
    for (std::size_t i = 0; i < cell_count; ++i) {
        const grid_cell& cell = sheet.cells[i];
        while (next_format < sheet.formats.size() && sheet.formats[next_format].first < i) ++next_format;
        const number_shown shown = next_format < sheet.formats.size() && sheet.formats[next_format].first == i &&
                                           sheet.formats[next_format].second < workbook.formats.size()
                                       ? workbook.formats[sheet.formats[next_format].second]
                                       : number_shown::number;
        text.clear();
        std::string_view field;
        switch (cell.type) {
            case grid_cell::kind::text:
                if (cell.payload < workbook.texts.size()) field = workbook.texts[cell.payload];
                break;
            case grid_cell::kind::shared_text:
                if (cell.payload < workbook.shared_texts.size()) field = workbook.shared_texts[cell.payload];
                break;
            case grid_cell::kind::boolean:
                field = cell.payload != 0 ? "TRUE" : "FALSE";
                break;
            case grid_cell::kind::number: {
                const double value = std::bit_cast<double>(cell.payload);
                if (shown == number_shown::number || !std::isfinite(value))
                    append_number(text, value);
                else
                    append_serial_date(text, origin, value, shown);
                field = text;
                break;
            }
            case grid_cell::kind::date_time: {
                const std::uint64_t p = cell.payload;
                append_date_time(text, static_cast<int>(p >> 40 & 0xFFFF), p >> 32 & 0xFF, p >> 24 & 0xFF,
                                 p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF, shown == number_shown::month);
                field = text;
                break;
            }
        }
        writer.cell(cell.row, cell.column, field);
    }
    return writer.finish();
}

}  // namespace vantoro
