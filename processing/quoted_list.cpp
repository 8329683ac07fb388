// The list notation of failure messages. Printability comes from ICU's general categories.
#include "processing/quoted_list.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "processing/unicode_text.h"

namespace vantoro {

namespace {

// The blank is let through first because its own category, U_SPACE_SEPARATOR, is refused below
// together with the no-break space and its kin.
bool is_printable(char32_t c) {
    if (c == U' ') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

// The length of the start of `text` that holds at most `max_chars` characters.
std::size_t prefix_of_chars(std::string_view text, std::size_t max_chars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
        // Compares before counting, so the cut falls where character `max_chars` + 1 starts: for
        // "aéb" and a limit of 2, 'b' at byte 3 finds `chars` at 2 and 3 is returned.
        if (chars++ == max_chars) return i;
    }
    return text.size();
}

constexpr std::string_view ellipsis = "\u2026";

// Writes the lowest `digits` hex digits of `c`, highest first; higher ones would be lost, so the
// caller picks a width that holds `c`. U+00A0 with 2 digits gives 'a' (shift 4), then '0' (shift
// 0).
void append_hex_escape(std::string& out, char prefix, char32_t c, int digits) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '\\';
    out += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(c >> shift) & 0xF];
}

}  // namespace

std::string shown_text(std::string_view text, std::size_t max_chars) {
    const std::size_t kept = prefix_of_chars(text, max_chars);
    std::string out(text.substr(0, kept));
    if (kept < text.size()) out += ellipsis;
    return out;
}

std::string quoted_item(std::string_view whole_item, std::size_t max_chars) {
    // Cut before escaping, so the limit counts characters of the item, not of the output: 80 tabs
    // are all kept and take 160 characters.
    const std::string_view item = whole_item.substr(0, prefix_of_chars(whole_item, max_chars));
    bool has_single = item.find('\'') != std::string_view::npos;
    bool has_double = item.find('"') != std::string_view::npos;
    char quote = (has_single && !has_double) ? '"' : '\'';

    std::string out;
    out.reserve(item.size() + 2);
    out += quote;
    for (std::size_t pos = 0; pos < item.size();) {
        std::size_t start = pos;
        char32_t c = decode_utf8(item, pos);
        // Only the chosen quote is escaped; the other kind falls through to the plain ASCII
        // branch.
        if (c == static_cast<char32_t>(quote) || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == U'\t') {
            out += "\\t";
        } else if (c == U'\n') {
            out += "\\n";
        } else if (c == U'\r') {
            out += "\\r";
        } else if (c < 0x80 && c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
        } else if (!is_printable(c)) {
            if (c <= 0xFF)
                append_hex_escape(out, 'x', c, 2);
            else if (c <= 0xFFFF)
                append_hex_escape(out, 'u', c, 4);
            else
                append_hex_escape(out, 'U', c, 8);
        } else if (c == 0xFFFD && pos - start == 1) {
            // A U+FFFD really present in the item takes three bytes and is copied below; one
            // decoded from a single byte stands for a byte that could not be read.
            append_utf8(out, c);  // an invalid byte
        } else {
            out.append(item.substr(start, pos - start));
        }
    }
    // Added after the loop, so it is neither escaped nor counted against `max_chars`.
    if (item.size() < whole_item.size()) out += ellipsis;
    out += quote;
    return out;
}

std::string quoted_list(const std::vector<std::string>& items, std::size_t max_items) {
    std::string out = "[";
    const std::size_t shown = std::min(items.size(), max_items);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) out += ", ";
        out += quoted_item(items[i]);
    }
    if (shown < items.size()) {
        // With `max_items` 0 nothing precedes the ellipsis, so five items give "[… and 5 more]"
        // without a leading comma.
        if (shown > 0) out += ", ";
        out += std::string(ellipsis) + " and " + std::to_string(items.size() - shown) + " more";
    }
    out += ']';
    return out;
}

}  // namespace vantoro
