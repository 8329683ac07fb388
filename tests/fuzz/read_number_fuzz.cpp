// read_number on arbitrary text: never crashes, and what it reads survives the round trip
// through the shown text and through a leading/trailing blank.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/logic/display_text.h"
#include "ui/logic/number_reading.h"
#include "processing/cleaning/number_syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantoro;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<double> value = read_number(text);
    if (value) {
        // Surrounding blanks do not change the reading.
        const std::optional<double> padded = read_number(" " + std::string(text) + "\t");
        if (!padded) std::abort();
        if (!(std::isnan(*value) && std::isnan(*padded)) &&
            (*padded != *value || std::signbit(*padded) != std::signbit(*value)))
            std::abort();
        // The shown text reads back as the same number.
        if (!std::isnan(*value)) {
            const std::optional<double> back = read_number(display_number(*value));
            if (!back || *back != *value || std::signbit(*back) != std::signbit(*value)) std::abort();
        }
    }

    // The cleaner's strict syntax is a subset of what read_number accepts, with the same value.
    const double strict = parse_cleaned_number(text);
    if (!std::isnan(strict)) {
        if (!value || *value != strict || std::signbit(*value) != std::signbit(strict)) std::abort();
    }
    return 0;
}
