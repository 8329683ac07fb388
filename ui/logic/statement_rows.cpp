#include "ui/logic/statement_rows.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "processing/reading/text_encoding.h"
#include "processing/unicode_text.h"
#include "ui/logic/display_text.h"
#include "ui/logic/insight_charts.h"

namespace vantoro {

namespace {

std::string grouped_count(std::int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return n < 0 ? "-" + digits : digits;
}

// An amount for the list: twelve significant digits at most (a sum of many rows carries the
// rounding of binary fractions: 302.09000000000003 reads 302.09), thousands grouped.
std::string amount_text(double value) {
    if (!std::isfinite(value)) return display_number(value);
    char digits[48];
    std::snprintf(digits, sizeof digits, "%.12g", value);
    std::string text(digits);
    if (text.find_first_of("eE") != std::string::npos) return text;
    return grouped_digits(std::move(text));
}

std::string joined(const std::vector<std::string>& items, std::string_view last_joint) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? std::string(last_joint) : std::string(", ");
        out += items[i];
    }
    return out;
}

// A field of the settings text: its length, a colon, its bytes.
void put_field(std::string& out, std::string_view text) {
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

bool take_field(std::string_view& in, std::string& field) {
    const std::size_t colon = in.find(':');
    if (colon == std::string_view::npos) return false;
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(in.data(), in.data() + colon, length);
    if (error != std::errc() || end != in.data() + colon || colon + 1 + length > in.size()) return false;
    field = std::string(in.substr(colon + 1, length));
    in.remove_prefix(colon + 1 + length);
    return true;
}

}  // namespace

const std::vector<std::string>& statement_list_headings() {
    static const std::vector<std::string> headings = {"File",     "Read as", "Rows",    "Dropped", "Periods",
                                                      "Currency", "Units",   "Royalty", "Note"};
    return headings;
}

std::string delimiter_words(char32_t delimiter) {
    switch (delimiter) {
        case U',': return "Comma";
        case U';': return "Semicolon";
        case U'\t': return "Tab";
        case U'|': return "Pipe";
        case U' ': return "Space";
        case 0: return "";
        default: {
            std::string text = "'";
            append_utf8(text, delimiter);
            return text + "'";
        }
    }
}

std::vector<std::string> statement_row_texts(const std::vector<statement_info>& statements, std::size_t index) {
    using state = statement_info::state;
    const statement_info& s = statements[index];
    std::vector<std::string> cells;
    cells.push_back(s.file_name);
    if (s.status == state::failed || s.status == state::same_bytes) {
        cells.insert(cells.end(), {"", "", "", "", "", "", ""});
    } else {
        std::string read_as = delimiter_words(s.delimiter) + ", " + std::string(encoding_name(s.source.encoding));
        read_as += s.source.layout_remembered ? ", remembered columns"
                   : s.source.columns_chosen  ? ", columns chosen"
                                              : ", columns detected";
        if (s.source.header_below_title) read_as += ", header on line " + std::to_string(s.source.header_line);
        cells.push_back(read_as);
        cells.push_back(grouped_count(static_cast<std::int64_t>(s.rows)));
        cells.push_back(grouped_count(s.dropped_rows));
        cells.push_back(!s.first_period ? std::string()
                        : *s.first_period == *s.last_period ? *s.first_period
                                                             : *s.first_period + " to " + *s.last_period);
        cells.push_back(joined(s.currencies, ", "));
        cells.push_back(amount_text(s.units));
        cells.push_back(amount_text(s.royalty));
    }
    std::string note;
    const auto other = [&]() -> std::string {
        return s.duplicate_of && *s.duplicate_of < statements.size() ? statements[*s.duplicate_of].file_name : "another";
    };
    switch (s.status) {
        case state::same_bytes: note = "Left out: the same file as " + other(); break;
        case state::overlapping: {
            char percent[16];
            std::snprintf(percent, sizeof percent, "%.0f%%", std::floor(s.repeated_share * 100));
            note = "Left out until kept: " + std::string(percent) + " of its rows are in " + other();
            break;
        }
        case state::failed: note = "Failed: " + s.error; break;
        case state::loaded:
            if (s.duplicate_of) {
                char percent[16];
                std::snprintf(percent, sizeof percent, "%.0f%%", std::floor(s.repeated_share * 100));
                note = "Kept although " + std::string(percent) + " of its rows are in " + other();
            }
            if (s.source.total_line) {
                if (!note.empty()) note += "; ";
                note += "total line " + std::to_string(*s.source.total_line) + " left out";
            }
            break;
    }
    // A failure's message may run over lines; the list shows one.
    for (char& c : note)
        if (c == '\n') c = ' ';
    cells.push_back(note);
    return cells;
}

std::string currency_warning(const currency_summary& currencies) {
    if (!currencies.mixed_unconverted()) return {};
    if (currencies.converted_to)
        return "No exchange rate to " + *currencies.converted_to + " for " + joined(currencies.missing_rates, " and ") +
               ": those royalties are added as they are.";
    return "Royalties in " + joined(currencies.found, " and ") +
           " are added as they are, without conversion. Give exchange rates to add them in one currency.";
}

std::string currency_status_suffix(const currency_summary& currencies) {
    if (!currencies.mixed_unconverted()) return {};
    const std::size_t unconverted = currencies.converted_to ? currencies.missing_rates.size() + 1 : currencies.found.size();
    return " \u00b7 " + std::to_string(unconverted) + " currencies added unconverted (see Statements)";
}

std::string layout_summary(const column_choice& layout) {
    std::vector<std::string> parts;
    for (const auto& [name, header] : layout.picks)
        parts.push_back((header ? *header : std::string("(not in the report)")) + " \u2192 " + name);
    std::string out = joined(parts, ", ");
    if (layout.for_headers) {
        out += "; for headers ";
        for (std::size_t i = 0; i < layout.for_headers->size(); ++i) {
            if (i) out += " | ";
            out += (*layout.for_headers)[i];
        }
    }
    return out;
}

std::string layout_setting(const column_choice& layout) {
    std::string out = "layout1 ";
    const std::vector<std::string> none;
    const std::vector<std::string>& headers = layout.for_headers ? *layout.for_headers : none;
    out += std::to_string(headers.size()) + " ";
    for (const std::string& h : headers) put_field(out, h);
    out += " " + std::to_string(layout.picks.size()) + " ";
    for (const auto& [name, header] : layout.picks) {
        put_field(out, name);
        if (header) {
            out += '+';
            put_field(out, *header);
        } else {
            out += '-';
        }
    }
    return out;
}

std::optional<column_choice> layout_from_setting(std::string_view in) {
    if (!in.starts_with("layout1 ")) return std::nullopt;
    in.remove_prefix(8);
    const auto take_count = [&](std::size_t& n) {
        const std::size_t blank = in.find(' ');
        if (blank == std::string_view::npos) return false;
        const auto [end, error] = std::from_chars(in.data(), in.data() + blank, n);
        if (error != std::errc() || end != in.data() + blank) return false;
        in.remove_prefix(blank + 1);
        return true;
    };
    column_choice layout;
    std::size_t headers = 0, picks = 0;
    if (!take_count(headers)) return std::nullopt;
    std::vector<std::string> names(headers);
    for (std::string& h : names)
        if (!take_field(in, h)) return std::nullopt;
    if (in.empty() || in.front() != ' ') return std::nullopt;
    in.remove_prefix(1);
    if (!take_count(picks)) return std::nullopt;
    for (std::size_t i = 0; i < picks; ++i) {
        std::string name, header;
        if (!take_field(in, name) || in.empty()) return std::nullopt;
        const char kind = in.front();
        in.remove_prefix(1);
        if (kind == '+') {
            if (!take_field(in, header)) return std::nullopt;
            layout.picks.emplace_back(name, header);
        } else if (kind == '-') {
            layout.picks.emplace_back(name, std::nullopt);
        } else {
            return std::nullopt;
        }
    }
    if (!in.empty()) return std::nullopt;
    layout.for_headers = std::move(names);
    return layout;
}

std::string statements_loaded_text(const std::vector<statement_info>& statements, std::int64_t dropped) {
    std::size_t loaded = 0;
    for (const statement_info& s : statements) loaded += s.status == statement_info::state::loaded;
    const std::string count = loaded == statements.size()
                                  ? std::to_string(loaded) + " statements"
                                  : std::to_string(loaded) + " of " + std::to_string(statements.size()) + " statements";
    return "Loaded: " + count + " (dropped: " + std::to_string(dropped) + ")";
}

}  // namespace vantoro
