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

bool reads_as_delimiter(char32_t c) {
    return c != 0 && c != U'\n' && c != U'\r' && c != U'"' && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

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

std::string detected_delimiter_sentence(char32_t delimiter) {
    const std::string name = delimiter_display_name(delimiter);
    std::string written;
    append_utf8(written, delimiter);
    // A character shown as itself is quoted; a name ("Tab", "U+001F") is not.
    const std::string shown = name == written ? "'" + name + "'" : name;
    return "The delimiter detected was " + shown + "; another one can be chosen in the Delimiter list.";
}

std::string load_failure_text(const processing_error& failure, std::optional<char32_t> chosen) {
    std::string text = failure.what();
    if (chosen || !failure.split_delimiter) return text;
    // After a message of several lines (the missing and available columns) the sentence takes a
    // line of its own.
    const char* gap = text.find('\n') != std::string::npos ? "\n" : " ";
    return text + gap + detected_delimiter_sentence(*failure.split_delimiter);
}

}  // namespace vantoro
