// The number reading: a small hand-written grammar check, then std::from_chars for the value
// (locale independent and correctly rounded).
#include "ui/logic/number_reading.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "processing/unicode_text.h"

namespace vantoro {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (ascii_lower(text[i]) != lower_word[i]) return false;
    return true;
}

// The decimal exponent of the first non-zero mantissa digit (0 for "1.5", -3 for "0.001"), plus
// the written exponent; used only to tell an overflow from an underflow. Saturates instead of
// overflowing on absurd exponents.
std::int64_t magnitude_of(std::string_view mantissa, std::string_view exponent) {
    std::int64_t position = 0;  // digits before the point, counted from the first non-zero one
    bool seen_nonzero = false;
    bool after_point = false;
    for (char c : mantissa) {
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (!seen_nonzero && c == '0') {
            if (after_point) --position;
            continue;
        }
        if (!seen_nonzero) {
            seen_nonzero = true;
            if (after_point) --position;
            continue;
        }
        if (!after_point) ++position;
    }
    std::int64_t exp = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) negative = exponent[i++] == '-';
    constexpr std::int64_t cap = std::int64_t{1} << 40;
    for (; i < exponent.size(); ++i) exp = std::min(cap, exp * 10 + (exponent[i] - '0'));
    return position + (negative ? -exp : exp);
}

}  // namespace

std::optional<double> read_number(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (equals_ignoring_case(text, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Mantissa: digits with at most one point, at least one digit.
    std::size_t i = 0;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (is_ascii_digit(text[i])) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    std::string_view mantissa = text.substr(0, i);
    std::string_view exponent;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t exponent_digits = j;
        while (j < text.size() && is_ascii_digit(text[j])) ++j;
        if (j == exponent_digits || j != text.size()) return std::nullopt;
        exponent = text.substr(i + 1);
    }

    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = magnitude_of(mantissa, exponent) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;  // cannot happen after the grammar check; refuse rather than guess
    }
    return negative ? -value : value;
}

}  // namespace vantoro
