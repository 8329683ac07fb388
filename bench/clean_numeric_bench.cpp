// Speed of clean_numeric over a million-cell column: US style (read by the first reading alone),
// comma-decimal style (first and second readings), and comma-decimal with many empty cells (all
// three readings).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "processing/cleaning/numeric_cleaner.h"

namespace {

using vantoro::column;
using vantoro::text_cell;

enum class amount_style { us, comma_decimal };

// `rows` royalty amounts in `style`, about `empty_percent`% of them empty. The amounts look like
// a streaming report's: mostly fractions of a unit, some hundreds and thousands with separators,
// a few with a currency word.
column make_column(std::size_t rows, amount_style style, int empty_percent) {
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> percent(0, 99);
    std::lognormal_distribution<double> amount(-2.0, 3.0);
    vantoro::text_store_builder builder;
    std::vector<text_cell> cells;
    cells.reserve(rows);
    std::string text;
    for (std::size_t row = 0; row < rows; ++row) {
        if (percent(random) < empty_percent) {
            cells.push_back({static_cast<std::uint32_t>(builder.size()), 0});
            continue;
        }
        double value = amount(random);
        int decimals = value < 1 ? 6 : 2;
        text = std::to_string(value);  // "%f": six decimals, point as written by to_string
        auto point = text.find('.');
        std::string whole = text.substr(0, point);
        std::string fraction = text.substr(point + 1, decimals);
        char thousands = style == amount_style::us ? ',' : '.';
        char decimal = style == amount_style::us ? '.' : ',';
        for (auto i = static_cast<std::ptrdiff_t>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(static_cast<std::size_t>(i), 1, thousands);
        text = whole + decimal + fraction;
        if (percent(random) < 10) text = (style == amount_style::us ? "$" : "Rp ") + text;
        auto offset = builder.append(text);
        cells.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(text.size())});
    }
    return column::text(builder.finish(), std::move(cells));
}

void run(benchmark::State& state, amount_style style, int empty_percent) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    column input = make_column(rows, style, empty_percent);
    for (auto _ : state) {
        column cleaned = vantoro::clean_numeric(input);
        benchmark::DoNotOptimize(cleaned.values().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows));
}

void us_style(benchmark::State& state) { run(state, amount_style::us, 1); }
void comma_decimal(benchmark::State& state) { run(state, amount_style::comma_decimal, 1); }
void comma_decimal_many_empty(benchmark::State& state) { run(state, amount_style::comma_decimal, 20); }

BENCHMARK(us_style)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(comma_decimal)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(comma_decimal_many_empty)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
