// Header detection: the shape of the first records of a statement tells the table's header from
// the title, account and blank lines that some distributors write above it.
#include "processing/reading/header_line.h"

#include <algorithm>
#include <vector>

#include "processing/columns/column_resolver.h"
#include "processing/reading/record_splitter.h"

namespace vantoro {

namespace {

// How much of the text and how many records the detection looks at.
constexpr std::size_t sample_bytes = std::size_t{64} << 10;
constexpr std::size_t sample_records = 200;

struct record_shape {
    std::size_t line = 0;        // the file line it starts on
    std::size_t fields = 0;      // its fields, empty ones included
    std::size_t width = 0;       // its fields up to the last non-empty one
    bool all_texts = false;      // every field non-empty and not a number
    std::vector<std::string> names;
    std::vector<bool> numeric;   // per field: reads as a number
};

// A field that reads as a number, an amount or a date, never as a header: digits, with nothing
// but signs, separators, brackets, blanks, a percent or currency sign and one exponent letter.
bool looks_numeric(std::string_view field) {
    bool digit = false;
    int exponent_letters = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto b = static_cast<unsigned char>(field[i]);
        if (b >= '0' && b <= '9') {
            digit = true;
        } else if (b == 'e' || b == 'E') {
            if (++exponent_letters > 1) return false;
        } else if (b >= 0x80) {
            // The euro, pound and yen signs; any other character outside ASCII is text.
            const std::string_view rest = field.substr(i);
            if (rest.starts_with("\u20AC")) i += 2;
            else if (rest.starts_with("\u00A3") || rest.starts_with("\u00A5")) i += 1;
            else return false;
        } else if (std::string_view("+-.,/:() %$'_").find(static_cast<char>(b)) == std::string_view::npos) {
            return false;
        }
    }
    return digit;
}

template <bool multi_byte>
std::vector<record_shape> first_records(const std::string& path, std::string sample, std::size_t first_line,
                                        const utf8_delimiter& delimiter) {
    std::vector<record_shape> records;
    record_splitter<multi_byte> splitter(path, sample.data(), 0, sample.size(), delimiter, first_line);
    try {
        while (records.size() < sample_records && splitter.skip_blank_lines()) {
            record_shape shape;
            shape.line = splitter.line();
            shape.all_texts = true;
            for (bool end = false; !end;) {
                const text_cell cell = splitter.next_field(end);
                ++shape.fields;
                if (cell.is_missing()) {
                    shape.all_texts = false;
                    shape.names.emplace_back();
                    shape.numeric.push_back(false);
                    continue;
                }
                shape.width = shape.fields;
                std::string_view text(sample.data() + cell.offset, cell.length);
                const bool numeric = looks_numeric(trim(text));
                if (trim(text).empty() || numeric) shape.all_texts = false;
                shape.names.emplace_back(text);
                shape.numeric.push_back(numeric);
            }
            records.push_back(std::move(shape));
        }
    } catch (const processing_error&) {
        // A quote left open within the sample: the records before it are what there is to see.
    }
    return records;
}

// Whether no record after `i` has more non-empty fields than record `i` has fields.
bool later_records_fit(const std::vector<record_shape>& records, std::size_t i) {
    return std::all_of(records.begin() + static_cast<std::ptrdiff_t>(i) + 1, records.end(),
                       [&](const record_shape& r) { return r.width <= records[i].fields; });
}

bool names_required_columns(const std::vector<std::string>& names) {
    const column_resolution resolution = find_col(names, required_columns());
    return std::all_of(resolution.begin(), resolution.end(), [](const auto& r) { return r.second.has_value(); });
}

// A word: three ASCII letters in a row, or any character outside ASCII ("Qty", "Menge", "数量"),
// which a time such as "11:50 PM" does not hold.
bool holds_word(std::string_view text) {
    int run = 0;
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80) return true;
        run = ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) ? run + 1 : 0;
        if (run >= 3) return true;
    }
    return false;
}

// The shape of a header: two fields or more, all non-empty texts, no later record wider, and at
// least half of the later records as wide. With `one_gap`, a header that leaves one name empty
// (a column without a name, or a delimiter at the end of the line) has that shape too when it
// has four fields or more, every other one a name that is no number: a title line padded to the
// table's width holds one or two texts, not all but one. Its width then counts as well as its
// field count.
bool shaped_like_header(const std::vector<record_shape>& records, std::size_t i, bool one_gap = false) {
    const record_shape& r = records[i];
    if (r.fields < 2 || i + 1 >= records.size() || !later_records_fit(records, i)) return false;
    if (!r.all_texts) {
        if (!one_gap || r.fields < 4) return false;
        std::size_t empty = 0;
        for (std::size_t c = 0; c < r.fields; ++c) {
            if (r.numeric[c]) return false;
            empty += trim(r.names[c]).empty();
        }
        if (empty > 1) return false;
    }
    const auto later = records.size() - i - 1;
    const auto same = static_cast<std::size_t>(std::count_if(
        records.begin() + static_cast<std::ptrdiff_t>(i) + 1, records.end(),
        [&](const record_shape& x) { return x.fields == r.fields || (one_gap && x.fields == r.width); }));
    return same * 2 >= later;
}

// The columns where record `i` names numbers: a word over values below that are mostly numbers
// (a statement's units and money). Empty when `i` does not have a header's shape.
std::vector<std::size_t> number_columns(const std::vector<record_shape>& records, std::size_t i, bool one_gap) {
    const record_shape& r = records[i];
    std::vector<std::size_t> columns;
    if (!shaped_like_header(records, i, one_gap)) return columns;
    for (std::size_t c = 0; c < r.fields; ++c) {
        std::size_t filled = 0;
        std::size_t numbers = 0;
        for (std::size_t j = i + 1; j < records.size(); ++j) {
            if (c >= records[j].numeric.size() || records[j].names[c].empty()) continue;
            ++filled;
            numbers += records[j].numeric[c];
        }
        if (filled > 0 && numbers * 5 >= filled * 4 && holds_word(r.names[c])) columns.push_back(c);
    }
    return columns;
}

// Whether `r` is a data row of the table under `header`: no wider than the header, with a number
// in every column where the header names numbers.
bool data_shaped(const record_shape& r, const record_shape& header, const std::vector<std::size_t>& numbers) {
    if (numbers.empty() || r.width > header.fields) return false;
    return std::all_of(numbers.begin(), numbers.end(),
                       [&](std::size_t c) { return c < r.numeric.size() && r.numeric[c]; });
}

// Whether record `i` is a header with a table below it, and no data row of that table stands above
// it: rows above a header are title lines, so a header repeated part way down a statement (one
// statement pasted under another) is a row of the table, never its header. A row of a table
// without a header does not stand out from the rows below it this way.
bool reads_as_header(const std::vector<record_shape>& records, std::size_t i, bool one_gap) {
    const std::vector<std::size_t> numbers = number_columns(records, i, one_gap);
    if (numbers.empty()) return false;
    return std::none_of(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(i),
                        [&](const record_shape& above) { return data_shaped(above, records[i], numbers); });
}

}  // namespace

std::size_t detect_header_line(const std::string& path, std::string_view text, std::size_t begin,
                               std::size_t first_line, char32_t delimiter, bool whole_text) {
    std::string_view rest = text.substr(begin);
    bool cut = !whole_text;
    if (rest.size() > sample_bytes) {
        rest = rest.substr(0, sample_bytes);
        cut = true;
    }
    // A cut sample ends at its last line end, so that no record is judged by a part of it.
    if (cut) {
        const std::size_t last_end = rest.find_last_of("\r\n");
        rest = rest.substr(0, last_end == std::string_view::npos ? 0 : last_end + 1);
    }
    const utf8_delimiter written(delimiter);
    const std::vector<record_shape> records =
        written.size == 1 ? first_records<false>(path, std::string(rest), first_line, written)
                          : first_records<true>(path, std::string(rest), first_line, written);
    if (records.empty()) return first_line;
    // The first record stays when it names the required columns or has a header's shape: a
    // title line is narrower than the table below it, or holds empty fields or numbers.
    if (later_records_fit(records, 0) && names_required_columns(records[0].names)) return records[0].line;
    if (shaped_like_header(records, 0)) return records[0].line;
    // A later record is taken only when it is clearly the better header: it names the required
    // columns while the first does not, or the first cannot be a header at all. A first record
    // with one empty name stays above rows where a cell holds a word ("promo", "none") in place
    // of a number.
    // Headers whose names are all there are looked for first, then headers with one empty name.
    const bool first_may_be_header = shaped_like_header(records, 0, true);
    for (const bool one_gap : {false, true}) {
        for (std::size_t i = 1; i < records.size(); ++i) {
            if (!reads_as_header(records, i, one_gap)) continue;
            if (!first_may_be_header || names_required_columns(records[i].names)) return records[i].line;
        }
    }
    return records[0].line;
}

}  // namespace vantoro
