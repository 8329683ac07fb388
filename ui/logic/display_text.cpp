// Display texts: std::to_chars gives the shortest round-trip digits; the choice between plain
// and exponent notation and the ".0" on whole numbers are ours.
#include "ui/logic/display_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vantoro {

std::string display_number(double value) {
    if (std::isnan(value)) return {};
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits in exponent form, e.g. "-1.2345e+03".
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));

    double magnitude = std::fabs(value);
    if (magnitude < 1e-4 || magnitude >= 1e16) return std::string(scientific);

    std::size_t e_pos = scientific.find('e');
    int exponent = std::atoi(std::string(scientific.substr(e_pos + 1)).c_str());
    std::string digits;
    for (char c : scientific.substr(0, e_pos))
        if (c >= '0' && c <= '9') digits += c;

    std::string out;
    if (value < 0) out += '-';
    if (exponent >= 0) {
        auto int_len = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= int_len) {
            out += digits;
            out.append(int_len - digits.size(), '0');
            out += ".0";
        } else {
            out += digits.substr(0, int_len);
            out += '.';
            out += digits.substr(int_len);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return out;
}

std::string display_text(const column& col, std::size_t row) {
    if (col.is_number()) return display_number(col.number(row));
    if (col.is_missing(row)) return {};
    return std::string(col.text(row));
}

}  // namespace vantoro
