// Recognisers for the value types of delimiter detection. They are small hand-written matchers
// over ASCII: they run on a few thousand fields per candidate and need no locale. Characters
// beyond ASCII count as letters, except symbols and punctuation glued between other characters
// (ICU's classes), which are what a wrong split leaves of a delimiter such as '§' or '¦'.
#include "processing/reading/delimiter_value_types.h"

#include <unicode/uchar.h>

#include <array>
#include <cstddef>

#include "processing/unicode_text.h"

namespace vantoro {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Any byte of a multibyte UTF-8 character counts as a letter: scripts other than Latin write
// their words with them.
bool is_letter(char c) { return is_ascii_letter(c) || static_cast<unsigned char>(c) >= 0x80; }

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

constexpr std::string_view nbsp = "\xC2\xA0";

std::string_view trim_blanks(std::string_view s) {
    for (;;) {
        if (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        else if (starts_with(s, nbsp)) s.remove_prefix(nbsp.size());
        else break;
    }
    for (;;) {
        if (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        else if (ends_with(s, nbsp)) s.remove_suffix(nbsp.size());
        else break;
    }
    return s;
}

std::size_t count_digits(std::string_view s, std::size_t& pos) {
    std::size_t start = pos;
    while (pos < s.size() && is_digit(s[pos])) ++pos;
    return pos - start;
}

// Currency marks written before or after an amount.
constexpr std::array<std::string_view, 22> currencies = {
    "US$", "R$", "Rp.", "Rp", "$", "\xE2\x82\xAC" /* € */, "\xC2\xA3" /* £ */, "\xC2\xA5" /* ¥ */,
    "\xE2\x82\xB9" /* ₹ */, "USD", "EUR", "IDR", "GBP", "JPY", "AUD", "CAD", "CHF", "SGD", "MYR",
    "kr", "Fr.", "zl"};

bool strip_currency_prefix(std::string_view& s) {
    for (auto c : currencies)
        if (starts_with(s, c)) {
            s.remove_prefix(c.size());
            s = trim_blanks(s);
            return true;
        }
    return false;
}

bool strip_currency_suffix(std::string_view& s) {
    for (auto c : currencies)
        if (ends_with(s, c)) {
            s.remove_suffix(c.size());
            s = trim_blanks(s);
            return true;
        }
    return false;
}

// Digits grouped by thousands with `group` ("1,234,567"), from the first digit of `s` at `pos`.
bool grouped_digits(std::string_view s, std::size_t& pos, char group) {
    std::size_t p = pos;
    std::size_t lead = count_digits(s, p);
    if (lead < 1 || lead > 3) return false;
    std::size_t groups = 0;
    while (p + 4 <= s.size() && s[p] == group && is_digit(s[p + 1]) && is_digit(s[p + 2]) &&
           is_digit(s[p + 3]) && (p + 4 == s.size() || !is_digit(s[p + 4]))) {
        p += 4;
        ++groups;
    }
    if (groups == 0) return false;
    pos = p;
    return true;
}

// The unsigned body of a number: digits, optionally grouped, with an optional decimal part and
// exponent. `comma_decimals` admits ',' as the decimal mark (then '.' or a blank groups).
bool number_body(std::string_view s, bool comma_decimals) {
    if (s.empty()) return false;
    // Try the group marks that go with each decimal mark.
    struct style { char group; char decimal; };
    const style styles[] = {{',', '.'}, {' ', '.'}, {'\'', '.'}, {'.', ','}, {' ', ','}};
    for (const style& st : styles) {
        if (st.decimal == ',' && !comma_decimals) continue;
        std::size_t p = 0;
        if (!grouped_digits(s, p, st.group)) continue;
        if (p < s.size() && s[p] == st.decimal) {
            ++p;
            if (count_digits(s, p) == 0) continue;
        }
        if (p == s.size()) return true;
    }
    // Ungrouped: digits with at most one decimal mark among or around them, then an exponent.
    std::size_t p = 0;
    std::size_t digits = count_digits(s, p);
    bool comma = false;
    if (p < s.size() && (s[p] == '.' || (comma_decimals && s[p] == ','))) {
        comma = s[p] == ',';
        ++p;
        digits += count_digits(s, p);
    }
    if (digits == 0) return false;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E') && !comma) {
        ++p;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
        if (count_digits(s, p) == 0) return false;
    }
    return p == s.size();
}

// A separated date: y-m-d, d.m.y, m/d/yy, y/m, m.y and the like, one separator throughout.
bool is_date(std::string_view s) {
    std::size_t parts[3] = {0, 0, 0};
    std::size_t n = 0;
    std::size_t p = 0;
    char sep = 0;
    while (n < 3) {
        parts[n++] = count_digits(s, p);
        if (parts[n - 1] == 0) return false;
        if (p == s.size()) break;
        char c = s[p];
        if (c != '-' && c != '/' && c != '.') return false;
        if (sep != 0 && c != sep) return false;
        sep = c;
        ++p;
    }
    if (p != s.size() || n < 2) return false;
    auto in = [](std::size_t v, std::size_t lo, std::size_t hi) { return v >= lo && v <= hi; };
    if (n == 3)
        return (parts[0] == 4 && in(parts[1], 1, 2) && in(parts[2], 1, 2)) ||
               (in(parts[0], 1, 2) && in(parts[1], 1, 2) && (parts[2] == 2 || parts[2] == 4));
    return (parts[0] == 4 && in(parts[1], 1, 2)) || (in(parts[0], 1, 2) && parts[1] == 4);
}

// h:mm, h:mm:ss, h:mm:ss.fff, with an optional AM/PM.
bool is_time(std::string_view s) {
    std::size_t p = 0;
    std::size_t hours = count_digits(s, p);
    if (hours < 1 || hours > 2 || p >= s.size() || s[p] != ':') return false;
    ++p;
    if (count_digits(s, p) != 2) return false;
    if (p < s.size() && s[p] == ':') {
        ++p;
        if (count_digits(s, p) != 2) return false;
        if (p < s.size() && (s[p] == '.' || s[p] == ',')) {
            ++p;
            if (count_digits(s, p) == 0) return false;
        }
    }
    std::string_view rest = trim_blanks(s.substr(p));
    return rest.empty() || rest == "AM" || rest == "PM" || rest == "am" || rest == "pm";
}

// A time zone after a timestamp: Z, UTC, +07, +07:00, -0500.
bool is_zone(std::string_view s) {
    if (s.empty() || s == "Z" || s == "UTC" || s == "GMT") return true;
    if (s[0] != '+' && s[0] != '-') return false;
    std::size_t p = 1;
    std::size_t digits = count_digits(s, p);
    if (digits == 4) return p == s.size();
    if (digits != 2) return false;
    if (p == s.size()) return true;
    if (s[p] != ':') return false;
    ++p;
    return count_digits(s, p) == 2 && p == s.size();
}

bool is_date_time(std::string_view s) {
    if (is_date(s) || is_time(s)) return true;
    std::size_t split = s.find_first_of("T ");
    if (split == std::string_view::npos) return false;
    if (!is_date(s.substr(0, split))) return false;
    std::string_view rest = trim_blanks(s.substr(split + 1));
    // The time ends where its zone begins.
    std::size_t zone = rest.find_first_of("Z+-", 1);
    if (zone != std::string_view::npos && is_time(rest.substr(0, zone)) && is_zone(rest.substr(zone)))
        return true;
    std::size_t blank = rest.find(' ');
    if (blank != std::string_view::npos && is_time(rest.substr(0, blank)) &&
        is_zone(trim_blanks(rest.substr(blank))))
        return true;
    return is_time(rest);
}

// Characters that a wrong split leaves inside a field: another delimiter glued between values.
// (Brackets, '=' and '\\' live in markup and formulas and never separate fields.)
bool is_separator_like(char c) {
    return c == ',' || c == ';' || c == '|' || c == '\t' || c == ':' || c == '^' || c == '~' || c == '"' || c == '`';
}

// Whether the non-ASCII character `c` is a symbol or punctuation mark (not a letter, digit,
// mark or space).
bool is_non_ascii_symbol(char32_t c) {
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_CONNECTOR_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
            return !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_QUOTATION_MARK);
        default:
            return false;
    }
}

// Whether `s` holds what only a wrong split leaves in a field: a control character (other than
// a tab, judged elsewhere), or a non-ASCII symbol with something other than a blank on both
// sides ("Rock§Pop", "a¦¦1"); a symbol at either end or next to a blank is prose
// ("Song™", "© 2024 Label", "Rock • Pop").
bool holds_glued_symbol(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte < 0x80) {
            if (byte < 0x20 && byte != '\t') return true;
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t c = decode_utf8(s, i);
        if (!is_non_ascii_symbol(c)) continue;
        const bool blank_before = start == 0 || s[start - 1] == ' ';
        const bool blank_after = i >= s.size() || s[i] == ' ';
        if (!blank_before && !blank_after) return true;
    }
    return false;
}

bool is_web_address(std::string_view s) {
    if (holds_glued_symbol(s)) return false;
    for (char c : s)
        if (c == ' ' || c == ',' || c == ';' || c == '|' || c == '"' || c == '\t') return false;
    if (starts_with(s, "http://") || starts_with(s, "https://") || starts_with(s, "ftp://") ||
        starts_with(s, "www."))
        return s.size() > 7;
    // An e-mail address: name@domain.tld, with the characters addresses are made of.
    std::size_t at = s.find('@');
    if (at == 0 || at == std::string_view::npos) return false;
    auto name_char = [](char c) {
        return is_letter(c) || is_digit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
    };
    for (std::size_t i = 0; i < at; ++i)
        if (!name_char(s[i])) return false;
    std::string_view domain = s.substr(at + 1);
    std::size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || domain.size() - dot - 1 < 2) return false;
    for (std::size_t i = 0; i < domain.size(); ++i)
        if (!(is_letter(domain[i]) || is_digit(domain[i]) || domain[i] == '-' || domain[i] == '.')) return false;
    for (std::size_t i = dot + 1; i < domain.size(); ++i)
        if (!is_ascii_letter(domain[i])) return false;
    return true;
}

// Whether the '?' at `i` opens the query of a path ("shop/item/12?id=5"): a '/' earlier in the
// same word, and a name of letters or digits followed by '=' after it. A writer that cannot quote
// replaces the ':' of "https://" and leaves such a path.
bool opens_query(std::string_view s, std::size_t i) {
    const std::size_t word_start = s.rfind(' ', i);
    const std::size_t slash = s.rfind('/', i);
    if (slash == std::string_view::npos || (word_start != std::string_view::npos && slash < word_start)) return false;
    std::size_t p = i + 1;
    while (p < s.size() && (is_letter(s[p]) || is_digit(s[p]) || s[p] == '_')) ++p;
    return p > i + 1 && p < s.size() && s[p] == '=';
}

// Words: at least one letter. Separator-like punctuation is allowed only as prose writes it: a
// comma, semicolon or colon followed by a blank ("Smith, John"), or between two digits
// ("1,000 hits", "at 12:30"); other punctuation that can delimit ('!', '#', '*', '+', '?'...)
// anywhere but glued between two letters or digits ("Yahoo!", "#1", "C++", not "Name*Country").
bool is_text(std::string_view s) {
    if (holds_glued_symbol(s)) return false;
    auto word_char = [](char c) { return is_letter(c) || is_digit(c); };
    // A spreadsheet formula is text to a delimited file.
    if (s.size() > 1 && s[0] == '=' && is_ascii_letter(s[1])) return true;
    bool letter = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // A web address within prose ("see https://example.com/a?b=1") counts as a word.
        const bool word_start = i == 0 || s[i - 1] == ' ';
        if (word_start && (starts_with(s.substr(i), "http://") || starts_with(s.substr(i), "https://") ||
                           starts_with(s.substr(i), "www."))) {
            std::size_t blank = s.find(' ', i);
            std::string_view address = s.substr(i, blank == std::string_view::npos ? s.npos : blank - i);
            if (is_web_address(address)) {
                letter = true;
                i += address.size() - 1;
                continue;
            }
        }
        if (is_letter(c)) {
            letter = true;
            continue;
        }
        const bool glued = i > 0 && i + 1 < s.size() && word_char(s[i - 1]) && word_char(s[i + 1]);
        if (c == '!' || c == '#' || c == '$' || c == '%' || c == '*' || c == '+' || c == '?' || c == '@') {
            if (glued && !(c == '?' && opens_query(s, i))) return false;
            continue;
        }
        if (!is_separator_like(c)) continue;
        if (c != ',' && c != ';' && c != ':') return false;
        bool blank_after = i + 1 < s.size() && s[i + 1] == ' ';
        bool between_digits = i > 0 && i + 1 < s.size() && is_digit(s[i - 1]) && is_digit(s[i + 1]);
        if (!blank_after && !between_digits) return false;
    }
    return letter;
}

// Digits with separators and no letters: phone numbers, addresses, identifiers.
bool is_code(std::string_view s) {
    if (holds_glued_symbol(s)) return false;
    bool digit = false;
    for (char c : s) {
        if (is_digit(c)) {
            digit = true;
            continue;
        }
        if (c != '-' && c != '/' && c != '.' && c != ' ' && c != '(' && c != ')' && c != '+' && c != '#' &&
            c != '_' && c != '*')
            return false;
    }
    return digit;
}

// Marks that stand for a missing value.
bool is_missing_mark(std::string_view s) {
    return s == "-" || s == "--" || s == "?" || s == "." || s == "N/A" || s == "n/a" || s == "#N/A" ||
           s == "n.a." || s == "-/-";
}

}  // namespace

bool looks_like_number(std::string_view field, bool comma_decimals) {
    std::string_view s = trim_blanks(field);
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = trim_blanks(s.substr(1, s.size() - 2));
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s = trim_blanks(s.substr(1));
    if (strip_currency_prefix(s) && !s.empty() && (s.front() == '-' || s.front() == '+'))
        s.remove_prefix(1);
    if (!s.empty() && (s.back() == '%' || s.back() == '-')) s = trim_blanks(s.substr(0, s.size() - 1));
    else if (ends_with(s, "\xE2\x80\xB0")) s = trim_blanks(s.substr(0, s.size() - 3));  // ‰
    else strip_currency_suffix(s);
    return number_body(s, comma_decimals);
}

value_type classify_value(std::string_view field) {
    std::string_view s = trim_blanks(field);
    if (s.empty()) return value_type::empty;
    if (looks_like_number(s)) return value_type::number;
    if (is_date_time(s)) return value_type::date_time;
    if (is_missing_mark(s)) return value_type::empty;
    if (is_web_address(s)) return value_type::web_address;
    if (is_text(s)) return value_type::text;
    if (is_code(s)) return value_type::code;
    return value_type::untyped;
}

}  // namespace vantoro
