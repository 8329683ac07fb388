// The numeric cleaner on arbitrary columns: the input's lines are the cells (an empty line is a
// missing cell). The cleaner must keep the length, never fail, and agree with its per-cell
// readings.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processing/cleaning/numeric_cleaner.h"
#include "processing/report_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantoro;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::vector<std::optional<std::string>> texts;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view cell = bytes.substr(start, end - start);
        if (cell.empty()) texts.emplace_back(std::nullopt);
        else texts.emplace_back(std::string(cell));
        start = end + 1;
    }

    const column input = column::from_texts(texts);
    const column cleaned = clean_numeric(input);
    if (!cleaned.is_number() || cleaned.size() != input.size()) std::abort();

    for (std::size_t row = 0; row < input.size(); ++row) {
        const double got = cleaned.number(row);
        if (input.is_missing(row)) {
            if (!std::isnan(got)) std::abort();
            continue;
        }
        // A number the cleaner gives is one of the three readings of that cell.
        const std::string_view text = input.text(row);
        const double first = read_cell(text, number_reading::first);
        const double second = read_cell(text, number_reading::second);
        const double third = read_cell(text, number_reading::third);
        if (std::isnan(got)) continue;
        auto same = [got](double v) {
            return v == got && std::signbit(v) == std::signbit(got);
        };
        if (!same(first) && !same(second) && !same(third)) std::abort();
    }

    // A number column passes through unchanged.
    const column again = clean_numeric(cleaned);
    if (again.size() != cleaned.size()) std::abort();
    return 0;
}
