// A hand-written grammar check, then std::from_chars for the value (locale independent and
// correctly rounded). from_chars on its own is too lenient ("inf", "1e+5", a prefix of the text)
// and leaves the value untouched on overflow, hence the check first and the range handling after.
#include "processing/cleaning/number_syntax.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace vantoro {

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal exponent of the number's leading non-zero digit (0 for "1.5", 2 for "123",
// -3 for "0.001"), written exponent included. Only the sign matters: it tells an overflow
// (>= 0) from an underflow (< 0) once from_chars has reported the value out of range.
// Saturates on absurd exponents instead of overflowing.
std::int64_t leading_digit_exponent(std::string_view mantissa, std::string_view exponent) {
    std::int64_t position = -1;
    bool seen_nonzero = false;
    bool after_point = false;
    for (char c : mantissa) {
        if (c == '.') {
            after_point = true;
        } else if (!seen_nonzero && c == '0') {
            if (after_point) --position;
        } else if (!seen_nonzero) {
            seen_nonzero = true;
            position = after_point ? position : 0;
        } else if (!after_point) {
            ++position;
        }
    }
    if (!seen_nonzero) return std::numeric_limits<std::int64_t>::min();  // a zero underflows
    bool negative = !exponent.empty() && exponent.front() == '-';
    if (negative) exponent.remove_prefix(1);
    constexpr std::int64_t cap = std::int64_t{1} << 40;
    std::int64_t value = 0;
    for (char c : exponent) value = std::min(cap, value * 10 + (c - '0'));
    return position + (negative ? -value : value);
}

}  // namespace

double parse_cleaned_number(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    bool negative = p != end && *p == '-';
    if (negative) ++p;

    const char* mantissa_begin = p;
    bool digit_seen = false;
    bool point_seen = false;
    for (; p != end; ++p) {
        if (is_digit(*p)) {
            digit_seen = true;
        } else if (*p == '.' && !point_seen) {
            point_seen = true;
        } else {
            break;
        }
    }
    if (!digit_seen) return not_a_number;
    std::string_view mantissa(mantissa_begin, static_cast<std::size_t>(p - mantissa_begin));

    std::string_view exponent;
    if (p != end) {
        if (*p != 'e' && *p != 'E') return not_a_number;
        const char* exponent_begin = ++p;
        if (p != end && *p == '-') ++p;
        const char* exponent_digits = p;
        while (p != end && is_digit(*p)) ++p;
        if (p == exponent_digits || p != end) return not_a_number;
        exponent = std::string_view(exponent_begin, static_cast<std::size_t>(end - exponent_begin));
    }

    double value = 0.0;
    auto [stop, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = leading_digit_exponent(mantissa, exponent) >= 0 ? std::numeric_limits<double>::infinity()
                                                                : 0.0;
        return negative ? -value : value;
    }
    // Cannot happen after the grammar check; refuse rather than guess.
    if (ec != std::errc() || stop != end) return not_a_number;
    return value;
}

}  // namespace vantoro
