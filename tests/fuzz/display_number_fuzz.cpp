// The shown text of arbitrary doubles (every bit pattern): the shortest text that reads back as
// exactly the same double, in the notation its size calls for.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/logic/display_text.h"
#include "ui/logic/number_reading.h"
#include "ui/logic/rate_calculation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantoro;
    if (size < sizeof(double)) return 0;
    double value;
    std::memcpy(&value, data, sizeof value);

    const std::string shown = display_number(value);
    if (std::isnan(value)) {
        if (!shown.empty()) std::abort();
    } else if (std::isinf(value)) {
        if (shown != (value > 0 ? "inf" : "-inf")) std::abort();
    } else {
        const std::optional<double> back = read_number(shown);
        if (!back || *back != value || std::signbit(*back) != std::signbit(value)) std::abort();
        const double magnitude = std::fabs(value);
        const bool plain = value == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
        const bool has_exponent = shown.find('e') != std::string::npos;
        if (plain == has_exponent) std::abort();
        if (plain && shown.find('.') == std::string::npos) std::abort();
    }

    // The calculator's fixed notation and its line take any double too.
    int decimals = 0;
    if (size > sizeof(double)) decimals = data[sizeof(double)] % 8;
    const std::string fixed = format_fixed(value, decimals, true);
    if (fixed.empty()) std::abort();
    double units = 0;
    if (size >= 2 * sizeof(double)) std::memcpy(&units, data + sizeof(double), sizeof units);
    const std::string line = result_line(units, value);
    if (line.rfind("Hasil: ", 0) != 0) std::abort();
    return 0;
}
