// The "Delimiter" list's items and texts; see delimiter_choice.h.
#include "ui/logic/delimiter_choice.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "processing/unicode_text.h"

namespace vantoro {

namespace {

struct fixed_item {
    std::string_view item;
    char32_t delimiter;
};

constexpr std::array<fixed_item, 5> fixed_items = {{
    {",", U','}, {";", U';'}, {"Tab", U'\t'}, {"|", U'|'}, {"Space", U' '},
}};

// Characters that show nothing on screen (controls, separators, format characters and the
// blanks other than the plain one), named by their code instead.
bool is_invisible(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || is_whitespace(c) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xE000 && c <= 0xF8FF);
}

bool is_line_end(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }

// Why `c` cannot split a report; empty when it can.
std::string refusal_of(char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) return "Half of a character cannot separate fields; type a whole one.";
    if (c > 0x10FFFF) return "That code is beyond the last character (U+10FFFF).";
    if (c == 0) return "U+0000 (nothing) cannot separate fields.";
    if (c == 0xFEFF) return "U+FEFF marks where a text starts; it cannot separate fields.";
    if (is_line_end(c)) return "A line end cannot separate fields: it ends the row.";
    if (c == U'"') return "The double quote encloses fields; it cannot separate them.";
    return {};
}

bool reads_as_delimiter(char32_t c) { return refusal_of(c).empty(); }

// "U+001F" or "u+1f" (hexadecimal, one to six digits) to its code point.
std::optional<char32_t> code_notation(std::string_view text) {
    if (text.size() < 3 || (text[0] != 'U' && text[0] != 'u') || text[1] != '+' || text.size() > 8) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<char32_t>(value);
}

}  // namespace

const std::vector<std::string>& delimiter_items() {
    static const std::vector<std::string> items = [] {
        std::vector<std::string> all{std::string(delimiter_item_auto)};
        for (const auto& f : fixed_items) all.emplace_back(f.item);
        all.emplace_back(delimiter_item_other);
        return all;
    }();
    return items;
}

std::optional<char32_t> delimiter_of_item(std::string_view item) {
    for (const auto& f : fixed_items)
        if (f.item == item) return f.delimiter;
    return std::nullopt;
}

std::optional<char32_t> typed_delimiter(std::string_view text) {
    if (text.empty() || find_invalid_utf8(text) != std::string_view::npos) return std::nullopt;
    std::optional<char32_t> c = code_notation(text);
    if (!c) {
        std::size_t pos = 0;
        c = decode_utf8(text, pos);
        if (pos != text.size()) return std::nullopt;
    }
    if (!reads_as_delimiter(*c)) return std::nullopt;
    return c;
}

typed_delimiter_reading read_typed_delimiter(std::u16string_view typed) {
    typed_delimiter_reading reading;
    if (typed.empty()) return reading;
    // Code points, with a surrogate that has no partner kept as itself.
    std::u32string chars;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const char32_t unit = typed[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < typed.size() && typed[i + 1] >= 0xDC00 &&
            typed[i + 1] <= 0xDFFF) {
            chars.push_back(0x10000 + ((unit - 0xD800) << 10) + (typed[i + 1] - 0xDC00));
            ++i;
        } else {
            chars.push_back(unit);
        }
    }
    std::optional<char32_t> c;
    if (chars.size() == 1) {
        c = chars[0];
    } else {
        // "U+001F": all ASCII, so the text converts one unit to one byte.
        std::string ascii;
        for (char32_t ch : chars) ascii.push_back(ch < 0x80 ? static_cast<char>(ch) : '\x7F');
        c = code_notation(ascii);
    }
    if (!c) {
        reading.refusal = "type one character";
        return reading;
    }
    reading.refusal = refusal_of(*c);
    if (reading.refusal.empty()) reading.delimiter = c;
    return reading;
}

std::string delimiter_display_name(char32_t delimiter) {
    if (delimiter == U'\t') return "Tab";
    if (delimiter == U' ') return "Space";
    if (is_invisible(delimiter)) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(delimiter));
        return code;
    }
    std::string written;
    append_utf8(written, delimiter);
    return written;
}

std::string detected_delimiter_note(char32_t delimiter) { return "detected: " + delimiter_display_name(delimiter); }

std::string chosen_delimiter_note(char32_t delimiter) { return "chosen: " + delimiter_display_name(delimiter); }

namespace {

// A character shown as itself is quoted; a name ("Tab", "U+001F") is not.
std::string quoted_name(char32_t delimiter) {
    const std::string name = delimiter_display_name(delimiter);
    std::string written;
    append_utf8(written, delimiter);
    return name == written ? "'" + name + "'" : name;
}

}  // namespace

std::string detected_delimiter_sentence(char32_t delimiter) {
    return "The delimiter detected was " + quoted_name(delimiter) + "; another one can be chosen in the Delimiter list.";
}

std::string chosen_delimiter_sentence(char32_t chosen, char32_t wider, std::size_t wider_fields,
                                      std::size_t chosen_fields) {
    return "The file was split at " + quoted_name(chosen) + " as chosen in the Delimiter list; at " +
           quoted_name(wider) + " its header has " + std::to_string(wider_fields) + " fields instead of " +
           std::to_string(chosen_fields) + ". Choose " + quoted_name(wider) + " or Auto there.";
}

const std::vector<char32_t>& usual_delimiters() {
    static const std::vector<char32_t> usual = {U',', U';', U'\t', U'|'};
    return usual;
}

std::size_t field_count(std::string_view line, char32_t delimiter) {
    if (line.empty()) return 0;
    std::size_t fields = 1;
    bool quoted = false;
    for (std::size_t pos = 0; pos < line.size();) {
        const char32_t c = decode_utf8(line, pos);
        if (c == U'"')
            quoted = !quoted;  // a doubled quote inside a field toggles twice
        else if (c == delimiter && !quoted)
            ++fields;
    }
    return fields;
}

std::optional<delimiter_split> wider_split(std::string_view header, char32_t used) {
    const std::size_t at_used = field_count(header, used);
    std::optional<delimiter_split> widest;
    for (char32_t candidate : usual_delimiters()) {
        if (candidate == used) continue;
        const std::size_t fields = field_count(header, candidate);
        if (fields > at_used && (!widest || fields > widest->fields)) widest = delimiter_split{candidate, fields};
    }
    return widest;
}

std::string load_failure_text(const processing_error& failure, std::optional<char32_t> chosen,
                              std::string_view header) {
    std::string text = failure.what();
    if (!failure.split_delimiter) return text;
    const std::optional<delimiter_split> wider = wider_split(header, *failure.split_delimiter);
    // No usual delimiter splits the header wider: another choice would not mend this failure.
    if (!wider) return text;
    // After a message of several lines (the missing and available columns) the sentence takes a
    // line of its own.
    const char* gap = text.find('\n') != std::string::npos ? "\n" : " ";
    const std::string sentence =
        chosen ? chosen_delimiter_sentence(*failure.split_delimiter, wider->delimiter, wider->fields,
                                           field_count(header, *failure.split_delimiter))
               : detected_delimiter_sentence(*failure.split_delimiter);
    return text + gap + sentence;
}

}  // namespace vantoro
