#include "processing/reading/number_text.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace vantoro {

namespace {

// Whether `text` is already what std::to_chars would write for its double, so that it can be
// copied as it stands: a plain decimal ("-12.25", "5000") of at most 15 significant digits (every
// such decimal is the shortest text of its own double), without a needless zero (a leading one
// before other digits, a trailing one after the point), and no longer than the same digits in
// scientific notation (to_chars takes the shorter form, the plain one on a tie), and no more than
// 15 digits before the point. Nearly every
// number a writer stores passes, and a copy is many times cheaper than reading and writing it.
// Measured on a 1,000,000-row statement: about 0.25 s of the load went to the full conversion.
bool is_shortest_text(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    const std::size_t integer_start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    const std::size_t integer_digits = i - integer_start;
    // Past 15 integer digits the plain form shows the double's exact value ("49735395517843504"
    // for "49735395517843500"), not the digits written.
    if (integer_digits == 0 || integer_digits > 15 || (integer_digits > 1 && text[integer_start] == '0')) return false;
    std::size_t fraction_digits = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fraction_start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        fraction_digits = i - fraction_start;
        if (fraction_digits == 0 || text[i - 1] == '0') return false;
    }
    if (i != text.size()) return false;
    // The significant digits run from the first digit that is not 0 to the last that is not 0.
    std::size_t first = integer_start;
    while (first < text.size() && (text[first] == '0' || text[first] == '.')) ++first;
    if (first == text.size()) return fraction_digits == 0;  // "0" or "-0"
    std::size_t last = text.size() - 1;
    while (text[last] == '0' || text[last] == '.') --last;
    std::size_t significant = last - first + 1;
    if (fraction_digits > 0 && first < integer_start + integer_digits) --significant;  // the point
    if (significant > 15) return false;
    // The decimal exponent of the first significant digit, and the scientific form's length:
    // sign, digit, point and other digits, "e", exponent sign, at least two exponent digits.
    const long exponent = first < integer_start + integer_digits
                              ? static_cast<long>(integer_start + integer_digits - first) - 1
                              : -static_cast<long>(first - (integer_start + integer_digits));
    const long magnitude = exponent < 0 ? -exponent : exponent;
    const std::size_t exponent_digits = magnitude >= 100 ? 3 : 2;
    const std::size_t scientific = integer_start + 1 + (significant > 1 ? significant : 0) + 2 + exponent_digits;
    return text.size() <= scientific;
}

}  // namespace

std::optional<double> read_cell_number(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (p != end && *p == '+') ++p;  // from_chars takes no plus sign
    double value = 0;
    auto [parsed, error] = std::from_chars(p, end, value);
    if (error == std::errc::result_out_of_range) {
        // Beyond the doubles (or below the normal ones): strtod gives infinity or the subnormal.
        const std::string digits(p, parsed);
        value = std::strtod(digits.c_str(), nullptr);
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    if (parsed != end) return std::nullopt;
    return value;
}

void append_number_text(std::string& out, std::string_view text) {
    if (is_shortest_text(text)) {
        out.append(text);
        return;
    }
    const std::optional<double> value = read_cell_number(text);
    if (!value) {
        out.append(text);
        return;
    }
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *value);
    out.append(buffer, end);
}

}  // namespace vantoro
