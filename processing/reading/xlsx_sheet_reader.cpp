#include "processing/reading/xlsx_sheet_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processing/reading/number_text.h"
#include "processing/reading/pipelined_part_reader.h"
#include "processing/reading/xml_scan.h"

// Our own reader for the worksheets, in place of liborcus' (which still reads ODS workbooks):
// on a 1,000,000-row, 8-column statement (47 MB, its sheet 305 MB inflated) liborcus took 85-90%
// of a 6.2 s load and inflated the whole sheet into one buffer (459 MB peak against 144 MB for
// the same rows as CSV), and it skips texts stored in the cells themselves (inline strings, as
// streaming writers store every text). This reader inflates a few MiB at a time, writes the
// sheet's text as the cells come and keeps no record per cell.
namespace vantoro {

namespace {

// The largest sheet the format allows: 1,048,576 rows by 16,384 columns.
constexpr std::uint32_t sheet_rows = 1u << 20;
constexpr std::uint32_t sheet_columns = 1u << 14;

// Thrown when the cells do not come in row and column order (or lie left of the column guessed
// to be the first): the sheet is then read again and its cells put in order before writing.
struct cells_out_of_order {};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What a cell holds, as its t="..." attribute says.
enum class cell_type : char { number, shared, boolean, error, formula_text, inline_text, iso_date };

cell_type type_of(std::string_view t) {
    if (t.empty() || t == "n") return cell_type::number;
    if (t == "s") return cell_type::shared;
    if (t == "b") return cell_type::boolean;
    if (t == "e") return cell_type::error;
    if (t == "str") return cell_type::formula_text;
    if (t == "inlineStr") return cell_type::inline_text;
    if (t == "d") return cell_type::iso_date;
    return cell_type::number;
}

// The place a cell reference ("B7") names, from 0; a part that does not read is left as it was.
void read_reference(std::string_view r, std::int64_t& row, std::int64_t& column) {
    std::size_t i = 0;
    std::int64_t letters = 0;
    for (; i < r.size() && i < 4; ++i) {
        const char c = r[i];
        if (c >= 'A' && c <= 'Z')
            letters = letters * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            letters = letters * 26 + (c - 'a' + 1);
        else
            break;
    }
    if (letters > 0) column = letters - 1;
    std::int64_t digits = 0;
    bool any = false;
    for (; i < r.size() && r[i] >= '0' && r[i] <= '9' && digits <= sheet_rows; ++i) {
        digits = digits * 10 + (r[i] - '0');
        any = true;
    }
    if (any) row = digits - 1;
}

// A row's r="..." as a row from 0: beyond the sheet, the first row past it (its cells are left
// out); -1 when it does not read.
std::int64_t read_row_number(std::string_view text) {
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        if (value > sheet_rows) return sheet_rows;
        value = value * 10 + (c - '0');
    }
    return text.empty() || value == 0 ? -1 : std::min<std::int64_t>(value - 1, sheet_rows);
}

// The ISO 8601 date and time of a t="d" cell ("2024-03-15T10:30:00"), as a date cell shows it.
bool append_iso_date(std::string& out, std::string_view text, bool month_only) {
    int parts[6] = {0, 0, 0, 0, 0, 0};
    std::size_t part = 0;
    for (std::size_t i = 0; i < text.size() && part < 6; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // No part of a date has more than four digits; a longer run is not a date, and its
            // text is kept as written.
            if (parts[part] > 999) return false;
            parts[part] = parts[part] * 10 + (c - '0');
        } else if (c == '-' || c == 'T' || c == ':' || c == ' ')
            ++part;
        else if (c == '.' || c == 'Z' || c == '+')
            break;
        else
            return false;
    }
    if (part < 2 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 || parts[3] > 23 ||
        parts[4] > 59 || parts[5] > 60)
        return false;
    append_date_time(out, parts[0], static_cast<unsigned>(parts[1]), static_cast<unsigned>(parts[2]),
                     static_cast<unsigned>(parts[3]), static_cast<unsigned>(parts[4]), static_cast<unsigned>(parts[5]),
                     month_only);
    return true;
}

class sheet_scanner {
public:
    sheet_scanner(const xlsx_book& book, std::uint32_t max_rows, bool in_order)
        : book_(book), max_rows_(max_rows), in_order_(in_order) {}

    // Scans the complete elements of [p, end), moving `p` past them; `more`: whether more of the
    // part will follow. False once the rest of the part is not needed.
    bool scan(const char*& p, const char* end, bool more);

    std::size_t text_size() const { return writer_.size(); }
    void reserve(std::size_t bytes) { writer_.reserve(bytes); }
    xlsx_sheet_read finish();

private:
    // Reads the cell element at `tag`; the position after it, or nullptr when it is cut off.
    const char* read_cell(const char* tag, const char* end);
    void emit(std::uint32_t row, std::uint32_t column, std::string_view text);

    const xlsx_book& book_;
    std::uint32_t max_rows_;
    bool in_order_;
    sheet_text_writer writer_;
    std::size_t cells_ = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> formula_without_result_;
    bool in_comment_ = false;
    bool cells_ended_ = false;  // </sheetData> has passed
    std::int64_t row_ = -1;                          // the row being read
    std::int64_t column_ = -1;                       // the last cell's column in it
    std::int64_t last_row_ = -1, last_column_ = -1;  // the last cell written
    std::string value_;                              // a cell's value once decoded
    std::string inline_;                             // a cell's inline string
    std::string shown_;                              // a cell's text once formatted
    // The cells of a sheet read out of order: their places and texts.
    struct placed_cell {
        std::uint32_t row, column;
        std::size_t offset, length;
    };
    std::vector<placed_cell> placed_;
    std::string placed_texts_;
};

bool sheet_scanner::scan(const char*& p, const char* end, bool more) {
    if (cells_ended_) {
        p = end;
        return true;
    }
    while (p < end) {
        if (in_comment_) {
            const char* close = std::search(p, end, "-->", "-->" + 3);
            if (close == end) {
                p = std::max(p, end - 2);
                return true;
            }
            p = close + 3;
            in_comment_ = false;
            continue;
        }
        // The next element mostly follows at once.
        const char* tag =
            *p == '<' ? p : static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (tag == nullptr) {
            p = end;  // text between elements outside the cells
            return true;
        }
        p = tag;
        // Enough bytes to tell the element apart, unless the part ends here.
        if (more && end - p < 16) return true;
        if (end - p < 2) {
            p = end;
            return true;
        }
        if (p[1] == 'c' && end - p > 2 && (is_space(p[2]) || p[2] == '>' || p[2] == '/')) {
            const char* next = read_cell(p, end);
            if (next == nullptr) {
                if (!more) p = end;
                return true;
            }
            p = next;
            if (in_order_ && last_row_ >= max_rows_) return false;
            continue;
        }
        if (p[1] == '!' && end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
            p += 4;
            in_comment_ = true;
            continue;
        }
        const char* tag_end = xml_tag_end(p, end);
        if (tag_end == nullptr) {
            if (!more) p = end;
            return true;
        }
        const std::string_view name = xml_local_name(p, tag_end);
        const bool closing = p[1] == '/';
        if (name == "c" && !closing) {  // a cell written with a namespace prefix
            const char* next = read_cell(p, end);
            if (next == nullptr) {
                if (!more) p = end;
                return true;
            }
            p = next;
            continue;
        }
        if (name == "row" && !closing) {
            const auto r = xml_attribute(p, tag_end, "r");
            const std::int64_t numbered = r ? read_row_number(*r) : -1;
            const std::int64_t row = numbered >= 0 ? numbered : row_ + 1;
            if (in_order_ && row >= 0 && row <= last_row_) throw cells_out_of_order{};
            row_ = row;
            column_ = -1;
            if (in_order_ && row_ >= max_rows_) return false;
        } else if (name == "dimension" && !closing && cells_ == 0 && in_order_) {
            // The sheet's used range: its first column is the text's first field.
            if (const auto ref = xml_attribute(p, tag_end, "ref")) {
                std::int64_t row = 0, column = 0;
                read_reference(*ref, row, column);
                if (column > 0 && column < sheet_columns)
                    writer_ = sheet_text_writer(static_cast<std::uint32_t>(column));
            }
        } else if (name == "sheetData" && closing) {
            // No cells follow. A whole sheet is still inflated to its end, where its checksum
            // tells whether the data read was damaged; the start of one needs no more.
            if (max_rows_ != UINT32_MAX) return false;
            cells_ended_ = true;
            p = end;
            return true;
        }
        p = tag_end + 1;
    }
    return true;
}

const char* sheet_scanner::read_cell(const char* tag, const char* end) {
    // The start tag's attributes: r (the cell's place), t (its type), s (its format).
    const char* q = tag + 1;
    while (q < end && !is_space(*q) && *q != '>' && *q != '/') ++q;
    std::string_view r, t;
    std::size_t style = 0;
    bool content_read = false;  // or there is none (<c .../>)
    while (true) {
        while (q < end && is_space(*q)) ++q;
        if (q >= end) return nullptr;
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (q + 1 >= end) return nullptr;
            q += 2;
            content_read = true;
            break;
        }
        const char* name = q;
        while (q < end && *q != '=' && !is_space(*q)) ++q;
        const std::string_view attribute(name, static_cast<std::size_t>(q - name));
        while (q < end && *q != '"' && *q != '\'') ++q;
        if (q >= end) return nullptr;
        // Attribute values are a few bytes: a plain loop beats a library search here.
        const char quote = *q;
        const char* close = q + 1;
        while (close < end && *close != quote) ++close;
        if (close >= end) return nullptr;
        const std::string_view value(q + 1, static_cast<std::size_t>(close - q - 1));
        if (attribute == "r") {
            r = value;
        } else if (attribute == "t") {
            t = value;
        } else if (attribute == "s") {
            style = 0;
            for (char c : value) style = style * 10 + static_cast<std::size_t>(c - '0');
        }
        q = close + 1;
    }

    // The content: <v> (the value or saved result), <f> (a formula), <is> (an inline string, its
    // text in <t> elements, rich text in runs <r>, phonetic guides <rPh> left out).
    std::string_view value;
    bool has_value = false, has_formula = false, value_decoded = false;
    inline_.clear();
    if (!content_read && end - q >= 3 && q[0] == '<' && q[1] == 'v' && q[2] == '>') {
        // The usual shape, a value and nothing else: <v>...</v></c>.
        const char* text_end = q + 3;
        while (text_end < end && *text_end != '<') ++text_end;
        if (end - text_end >= 8 && std::memcmp(text_end, "</v></c>", 8) == 0) {
            value = std::string_view(q + 3, static_cast<std::size_t>(text_end - q - 3));
            has_value = true;
            content_read = true;
            q = text_end + 8;
        } else if (text_end >= end || end - text_end < 8) {
            return nullptr;
        }
    }
    if (!content_read) {
        bool in_value = false, in_text = false;
        int phonetic = 0;
        while (true) {
            const char* lt = static_cast<const char*>(std::memchr(q, '<', static_cast<std::size_t>(end - q)));
            if (lt == nullptr || lt + 1 >= end) return nullptr;
            if (lt > q) {
                const std::string_view text(q, static_cast<std::size_t>(lt - q));
                if (in_value) {
                    if (value.empty() && !value_decoded) {
                        value = text;
                    } else {
                        if (!value_decoded) value_.assign(value);
                        value_.append(text);
                        value = value_;
                        value_decoded = true;
                    }
                } else if (in_text && phonetic == 0) {
                    append_xml_text(inline_, text);
                }
            }
            if (lt[1] == '!') {
                const bool data = end - lt >= 9 && std::memcmp(lt, "<![CDATA[", 9) == 0;
                if (!data && end - lt < 9) return nullptr;
                const char* close =
                    data ? std::search(lt + 9, end, "]]>", "]]>" + 3) : std::search(lt, end, "-->", "-->" + 3);
                if (close == end) return nullptr;
                if (data && in_text && phonetic == 0) inline_.append(lt + 9, close);
                q = close + 3;
                continue;
            }
            const char* tag_end = xml_tag_end(lt, end);
            if (tag_end == nullptr) return nullptr;
            q = tag_end + 1;
            const std::string_view name = xml_local_name(lt, tag_end);
            const bool closing = lt[1] == '/', self_closing = tag_end[-1] == '/';
            if (closing) {
                if (name == "c") break;
                if (name == "v")
                    in_value = false;
                else if (name == "t")
                    in_text = false;
                else if (name == "rPh")
                    --phonetic;
            } else if (name == "v") {
                has_value = true;
                in_value = !self_closing;
            } else if (name == "f") {
                has_formula = true;
            } else if (name == "t") {
                in_text = !self_closing;
            } else if (name == "rPh" && !self_closing) {
                ++phonetic;
            }
        }
    }

    // The cell's place: its reference, or the next column of the row.
    std::int64_t row = row_ < 0 ? 0 : row_, column = column_ + 1;
    if (!r.empty()) read_reference(r, row, column);
    if (row != row_) {
        row_ = row;
        column_ = -1;
    }
    column_ = column;
    if (row < 0 || row >= sheet_rows || column < 0 || column >= sheet_columns) return q;

    if (has_formula && !has_value) {
        if (!formula_without_result_)
            formula_without_result_ = {static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column)};
        return q;
    }
    if (!has_value && inline_.empty()) return q;  // a cell with a format only
    // Inline text without a value reads as an inline string whatever the type says.
    const cell_type type = !inline_.empty() && !has_value ? cell_type::inline_text : type_of(t);
    const auto decoded = [&]() -> std::string_view {
        if (xml_text_is_plain(value)) return value;
        std::string raw(value);
        value_.clear();
        append_xml_text(value_, raw);
        return value_;
    };
    const auto shows = [&] { return style < book_.formats.size() ? book_.formats[style] : number_shown::number; };
    shown_.clear();
    switch (type) {
        case cell_type::shared: {
            std::size_t index = 0;
            for (char c : value) index = index * 10 + static_cast<std::size_t>(c - '0');
            emit(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column),
                 index < book_.shared_strings.size() ? book_.shared_strings[index] : std::string_view());
            return q;
        }
        case cell_type::inline_text:
            if (!inline_.empty()) {
                emit(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column), inline_);
                return q;
            }
            [[fallthrough]];
        case cell_type::formula_text:
        case cell_type::error: {
            const std::string_view text = decoded();
            if (!text.empty()) emit(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column), text);
            return q;
        }
        case cell_type::boolean:
            emit(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column),
                 value == "1" || value == "true" ? "TRUE" : "FALSE");
            return q;
        case cell_type::iso_date:
            if (!append_iso_date(shown_, value, shows() == number_shown::month)) shown_.assign(decoded());
            break;
        case cell_type::number: {
            if (value.empty()) return q;
            const number_shown shown = shows();
            std::optional<double> number;
            if (shown != number_shown::number) number = read_cell_number(value);
            if (number && std::isfinite(*number))
                append_serial_date(shown_, book_.origin, *number, shown);
            else
                append_number_text(shown_, value);
            break;
        }
    }
    emit(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column), shown_);
    return q;
}

void sheet_scanner::emit(std::uint32_t row, std::uint32_t column, std::string_view text) {
    ++cells_;
    if (!in_order_) {
        placed_.push_back({row, column, placed_texts_.size(), text.size()});
        placed_texts_.append(text);
        return;
    }
    if (row < last_row_ || (row == last_row_ && column <= last_column_) || column < writer_.first_column())
        throw cells_out_of_order{};
    last_row_ = row;
    last_column_ = column;
    if (row >= max_rows_) {
        --cells_;
        return;
    }
    writer_.cell(row, column, text);
}

xlsx_sheet_read sheet_scanner::finish() {
    xlsx_sheet_read read;
    read.formula_without_result = formula_without_result_;
    if (!in_order_) {
        // Row, then column order; of two cells in one place the later one stays.
        std::stable_sort(placed_.begin(), placed_.end(), [](const placed_cell& a, const placed_cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        std::uint32_t first_column = UINT32_MAX;
        for (const placed_cell& cell : placed_)
            if (cell.row < max_rows_) first_column = std::min(first_column, cell.column);
        sheet_text_writer writer(first_column == UINT32_MAX ? 0 : first_column);
        writer.reserve(placed_texts_.size() + placed_.size() + 64);
        cells_ = 0;
        for (std::size_t i = 0; i < placed_.size(); ++i) {
            const placed_cell& cell = placed_[i];
            if (cell.row >= max_rows_) break;
            if (i + 1 < placed_.size() && placed_[i + 1].row == cell.row && placed_[i + 1].column == cell.column)
                continue;
            writer.cell(cell.row, cell.column, std::string_view(placed_texts_).substr(cell.offset, cell.length));
            ++cells_;
        }
        writer_ = std::move(writer);
    }
    read.cells = cells_;
    read.text = writer_.finish();
    return read;
}

xlsx_sheet_read read_sheet(zip_archive& archive, const xlsx_book& book, const std::string& part, std::uint32_t max_rows,
                           bool in_order, work_progress* progress, std::uint64_t progress_share) {
    sheet_scanner scanner(book, max_rows, in_order);
    // A whole sheet inflates on its own thread, ahead of the scanning; the first rows alone (a
    // sample, a preview) take a step or two, and inflating steps ahead would be wasted.
    std::optional<pipelined_part_reader> ahead;
    std::optional<zip_part_reader> direct;
    if (max_rows == UINT32_MAX)
        ahead.emplace(archive, part);
    else
        direct.emplace(archive, part);
    const auto inflated = [&] { return ahead ? ahead->inflated() : direct->inflated(); };
    const std::uint64_t declared_size = ahead ? ahead->declared_size() : direct->declared_size();
    const std::size_t step = zip_inflate_step_for(declared_size);
    const std::uint64_t start = progress != nullptr ? progress->read().done : 0;
    // The inflated bytes not yet scanned, then room for one step: an element cut off at a step's
    // end moves to the front (the buffer grows only for an element longer than a step).
    std::vector<char> buffer(2 * step);
    std::size_t filled = 0;
    bool more = true, reserved = max_rows != UINT32_MAX || !in_order;
    while (true) {
        const char* p = buffer.data();
        const bool wanted = scanner.scan(p, buffer.data() + filled, more);
        const std::size_t consumed = static_cast<std::size_t>(p - buffer.data());
        if (!wanted || !more) break;
        if (!reserved && inflated() > 0 && consumed > 0) {
            // The text takes its room once, from how much text the first step gave: growing it by
            // doubling would hold the old and the new text at once.
            reserved = true;
            const double per_byte = static_cast<double>(scanner.text_size()) / static_cast<double>(inflated());
            scanner.reserve(static_cast<std::size_t>(per_byte * 1.05 * static_cast<double>(declared_size)) +
                            (std::size_t{1} << 20));
        }
        std::memmove(buffer.data(), buffer.data() + consumed, filled - consumed);
        filled -= consumed;
        if (buffer.size() - filled < step) buffer.resize(filled + step);
        check_cancelled(progress);
        if (progress != nullptr && declared_size > 0)
            set_done(progress, start + progress_share * std::min(inflated(), declared_size) / declared_size);
        const std::size_t got =
            ahead ? ahead->read_into(buffer.data() + filled) : direct->read_into(buffer.data() + filled, step);
        filled += got;
        more = got > 0;
    }
    return scanner.finish();
}

}  // namespace

xlsx_sheet_read read_xlsx_sheet(zip_archive& archive, const xlsx_book& book, std::size_t sheet, std::uint32_t max_rows,
                                work_progress* progress, std::uint64_t progress_share) {
    const std::string& part = book.sheets.at(sheet).part;
    if (part.empty()) return xlsx_sheet_read{sheet_text_writer().finish(), 0, std::nullopt};
    const std::uint64_t start = progress != nullptr ? progress->read().done : 0;
    try {
        return read_sheet(archive, book, part, max_rows, true, progress, progress_share);
    } catch (const cells_out_of_order&) {
        set_done(progress, start);
        return read_sheet(archive, book, part, max_rows, false, progress, progress_share);
    }
}

}  // namespace vantoro
