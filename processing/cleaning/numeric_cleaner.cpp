// The numeric cleaner. Every cell is filtered into a stack buffer (no string per cell) and read
// with our own strict number syntax; a whole column of a million cells takes a few tens of
// milliseconds.
#include "processing/cleaning/numeric_cleaner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "processing/cleaning/number_syntax.h"
#include "processing/huge_pages.h"
#include "processing/parallel_parts.h"
#include "processing/row_progress.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

bool is_missing_marker(std::string_view text) {
    return text.empty() || text == "nan" || text == "none" || text == "na" || text == "null";
}

enum class byte_kind : std::uint8_t { dropped, kept, comma, digit, open_bracket, close_bracket, non_ascii };

constexpr std::array<byte_kind, 256> make_byte_kinds() {
    std::array<byte_kind, 256> kinds{};
    for (int b = 0x80; b < 0x100; ++b) kinds[b] = byte_kind::non_ascii;
    for (int b = '0'; b <= '9'; ++b) kinds[b] = byte_kind::digit;
    for (char c : {'.', '-', 'E', 'e'}) kinds[static_cast<unsigned char>(c)] = byte_kind::kept;
    kinds[','] = byte_kind::comma;
    kinds['('] = byte_kind::open_bracket;
    kinds[')'] = byte_kind::close_bracket;
    return kinds;
}
constexpr std::array<byte_kind, 256> byte_kinds = make_byte_kinds();

struct filtered_text {
    std::string_view text;
    bool has_comma = false;  // lets the common comma-free cell skip the first reading's rewrite
};

// Writes the filtered text of `cell` (trimmed, not a missing marker) into `buffer`, which has
// room for cell.size() + 1 bytes, and returns it; nullopt when a decimal digit other than 0 to 9
// survives the filter.
std::optional<filtered_text> filter_cell(std::string_view cell, char* buffer) {
    char* const start = buffer + 1;  // buffer[0] is kept free for the brackets' minus
    char* out = start;
    bool has_comma = false;
    // Accounting brackets: the last bracket before the first digit, the first bracket after the
    // latest digit, and whether a bracket ever fell between two digits.
    bool digit_seen = false;
    char bracket_before = 0;
    char bracket_after = 0;
    bool bracket_between_digits = false;
    auto on_digit = [&](char d) {
        if (bracket_after != 0) bracket_between_digits = true;
        bracket_after = 0;
        digit_seen = true;
        *out++ = d;
    };
    auto on_bracket = [&](char b) {
        if (!digit_seen)
            bracket_before = b;
        else if (bracket_after == 0)
            bracket_after = b;
    };

    for (std::size_t i = 0; i < cell.size();) {
        char c = cell[i];
        switch (byte_kinds[static_cast<unsigned char>(c)]) {
            case byte_kind::dropped: ++i; break;
            case byte_kind::kept: *out++ = c; ++i; break;
            case byte_kind::comma: *out++ = c; has_comma = true; ++i; break;
            case byte_kind::digit: on_digit(c); ++i; break;
            case byte_kind::open_bracket:
            case byte_kind::close_bracket: on_bracket(c); ++i; break;
            case byte_kind::non_ascii: {
                // A digit of another script does not read (see read_cell); the filtered text
                // is then of no use.
                if (is_decimal_digit(decode_utf8(cell, i))) return std::nullopt;
                break;
            }
        }
    }
    bool negative = digit_seen && !bracket_between_digits && bracket_before == '(' && bracket_after == ')';
    if (!negative) return filtered_text{{start, static_cast<std::size_t>(out - start)}, has_comma};
    buffer[0] = '-';
    return filtered_text{{buffer, static_cast<std::size_t>(out - buffer)}, has_comma};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The filtered text under `reading`, written into `buffer` (room for its size) when it differs
// from the filtered text.
std::string_view apply_reading(const filtered_text& text, number_reading reading, char* buffer) {
    std::string_view filtered = text.text;
    if (!text.has_comma && reading != number_reading::second) return filtered;
    char* out = buffer;
    const std::size_t n = filtered.size();
    switch (reading) {
        case number_reading::first:
            for (std::size_t i = 0; i < n; ++i) {
                bool thousands_separator =
                    filtered[i] == ',' && i + 3 < n && is_digit(filtered[i + 1]) && is_digit(filtered[i + 2]) &&
                    is_digit(filtered[i + 3]) &&
                    (i + 4 == n || (!is_digit(filtered[i + 4]) && filtered[i + 4] != 'e' && filtered[i + 4] != 'E'));
                if (!thousands_separator) *out++ = filtered[i];
            }
            break;
        case number_reading::second:
            for (char c : filtered) {
                if (c == '.') continue;
                *out++ = c == ',' ? '.' : c;
            }
            break;
        case number_reading::third:
            for (char c : filtered)
                if (c != ',') *out++ = c;
            break;
    }
    return {buffer, static_cast<std::size_t>(out - buffer)};
}

// Whether `cell` holds only ASCII digits and points after an optional minus, as most amounts
// do: the filter keeps every byte of such a cell, and the first and third readings leave it as
// it is, so it is read straight away.
bool is_plain_number(std::string_view cell) {
    std::size_t i = !cell.empty() && cell[0] == '-' ? 1 : 0;
    if (i == cell.size()) return false;
    for (; i < cell.size(); ++i)
        if (!is_digit(cell[i]) && cell[i] != '.') return false;
    return true;
}

// Reads one present cell's text; two scratch areas on the stack, a heap string only for the
// rare cell longer than them.
double read_text(std::string_view text, number_reading reading) {
    std::string_view cell = trim(text);
    if (is_missing_marker(cell)) return not_a_number;
    if (reading != number_reading::second && is_plain_number(cell)) return parse_cleaned_number(cell);

    constexpr std::size_t small = 128;
    char stack_buffer[2 * small];
    std::string heap_buffer;
    char* filtered_buffer = stack_buffer;
    char* reading_buffer = stack_buffer + small;
    if (cell.size() + 1 > small) {
        heap_buffer.resize(2 * (cell.size() + 1));
        filtered_buffer = heap_buffer.data();
        reading_buffer = heap_buffer.data() + cell.size() + 1;
    }
    std::optional<filtered_text> filtered = filter_cell(cell, filtered_buffer);
    if (!filtered) return not_a_number;
    return parse_cleaned_number(apply_reading(*filtered, reading, reading_buffer));
}

double read_row(const column& s, std::size_t row, number_reading reading) {
    return s.is_missing(row) ? not_a_number : read_text(s.text(row), reading);
}

// A zero-filled array of `n` numbers. Its 2 MiB-aligned interior is advised for huge pages
// before the first touch: on our machines first touching a fresh 4 KiB page costs more than
// reading the cell that fills it, and a million-row column needs 2,000 of them. The pages are
// faulted in on `parts` threads (on one, a column too small for huge pages is still faulted in
// by one call rather than page by page: a statement of several is read on one thread), then the
// zeros are written in steps of 8 MB, between which a stop request is honoured.
std::vector<double> fresh_numbers(std::size_t n, std::size_t parts, const work_progress* progress) {
    std::vector<double> numbers;
    numbers.reserve(n);
    advise_huge_pages(numbers.data(), n * sizeof(double));
    populate_pages(numbers.data(), n * sizeof(double), parts);
    constexpr std::size_t step = std::size_t{1} << 20;
    while (numbers.size() < n) {
        check_cancelled(progress);
        numbers.resize(std::min(n, numbers.size() + step));
    }
    return numbers;
}

// Rows of a column are read on several threads when each gets at least this many.
constexpr std::size_t min_rows_per_part = std::size_t{1} << 16;

// Reads the cells of `s` under `reading` into `out`, on `parts` threads each taking its own
// range of rows; with `only_missing`, only where `out` holds NaN. Returns how many of `out` are
// NaN afterwards. Every cell is read alone, so the result does not depend on the parts.
std::size_t read_column(const column& s, number_reading reading, bool only_missing, std::vector<double>& out,
                        std::size_t parts, work_progress* progress) {
    const std::size_t n = s.size();
    std::vector<std::size_t> missing(parts, 0);
    shared_progress shared(progress, 0);
    run_parts(parts, [&](std::size_t part) {
        const std::size_t begin = part_begin(n, parts, part), end = part_begin(n, parts, part + 1);
        std::size_t missing_here = 0;
        for (std::size_t row = begin; row < end; ++row) {
            if ((row - begin) % rows_per_progress_step == 0 && row != begin) shared.add(part, rows_per_progress_step);
            if (!only_missing || std::isnan(out[row])) out[row] = read_row(s, row, reading);
            missing_here += std::isnan(out[row]);
        }
        missing[part] = missing_here;
    });
    std::size_t total = 0;
    for (std::size_t m : missing) total += m;
    return total;
}

// The missing fraction missing / total is strictly greater than 0.15, computed exactly.
bool exceeds_threshold(std::size_t missing, std::size_t total) { return missing * 20 > total * 3; }

}  // namespace

double read_cell(std::string_view text, number_reading reading) { return read_text(text, reading); }

column clean_numeric(const column& s, work_progress* progress, std::size_t threads) {
    if (s.is_number()) return s;
    const std::size_t n = s.size();
    const std::size_t parts = part_count(n, min_rows_per_part, threads);
    check_cancelled(progress);

    std::vector<double> current = fresh_numbers(n, parts, progress);
    std::size_t missing = read_column(s, number_reading::first, false, current, parts, progress);

    if (exceeds_threshold(missing, n)) {
        std::vector<double> second = fresh_numbers(n, parts, progress);
        const std::size_t second_missing = read_column(s, number_reading::second, false, second, parts, progress);
        if (second_missing < missing) {
            current = std::move(second);
            missing = second_missing;
        }
    }

    // The third reading only fills gaps; a number the current reading produced stays.
    if (exceeds_threshold(missing, n)) read_column(s, number_reading::third, true, current, parts, progress);
    set_done(progress, n);
    return column::numbers(std::move(current));
}

}  // namespace vantoro
