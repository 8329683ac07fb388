// Delimiter detection on one 4096-character sample, for samples of several kinds: the generated
// royalty report (comma), the same report with its commas turned into semicolons, '§' and
// U+001F, a quoted blank-separated table, and a worst case of a sample that holds many distinct
// symbols on every line (every one a candidate).
//     build/bench/detect_delimiter_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/report_generator.h"
#include "processing/reading/delimiter_detection.h"

namespace {

// The sample of a generated 2,000-row report, its field commas replaced by `delimiter` (UTF-8).
std::string report_sample(const std::string& delimiter) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vantoro_detect_bench_" + std::to_string(::getpid()) + ".csv"))
                                 .string();
    vantoro::bench::report_shape shape;
    shape.rows = 2000;
    vantoro::bench::write_report(path, shape);
    std::stringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    std::remove(path.c_str());
    std::string sample = vantoro::delimiter_sample(bytes.str());
    if (delimiter == ",") return sample;
    // Commas outside quotes separate fields; those inside quotes stay.
    std::string out;
    bool quoted = false;
    for (char c : sample) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) out += delimiter;
        else out += c;
    }
    return vantoro::delimiter_sample(out);
}

std::string repeated_to_sample(const std::string& line) {
    std::string text;
    while (text.size() < 3 * vantoro::delimiter_sample_chars) text += line;
    return vantoro::delimiter_sample(text);
}

void sniff(benchmark::State& state, const std::string& sample) {
    for (auto _ : state) benchmark::DoNotOptimize(vantoro::sniff_delimiter(sample));
    state.counters["sample_chars"] = static_cast<double>(vantoro::delimiter_sample_chars);
}

void sniff_comma_report(benchmark::State& state) { sniff(state, report_sample(",")); }
void sniff_semicolon_report(benchmark::State& state) { sniff(state, report_sample(";")); }
void sniff_section_sign_report(benchmark::State& state) { sniff(state, report_sample("\xC2\xA7")); }
void sniff_unit_separator_report(benchmark::State& state) { sniff(state, report_sample("\x1F")); }
void sniff_quoted_blank_table(benchmark::State& state) {
    sniff(state, repeated_to_sample("\"Store A\" \"DOWNLOAD\" 12 3.5 \"2024-01\" \"Korea, Republic of\"\n"));
}
void sniff_many_symbols(benchmark::State& state) {
    sniff(state, repeated_to_sample("a!b#c$d%e*f+g:h?i@j^k~l\xC2\xA7m\xC2\xA6n\xC2\xACo\xE2\x80\xA2p\xC2\xB0q\xC2\xA9r\xE2\x84\xA2s"
                                    "\xE2\x80\xA0t\xE2\x80\xA1u\xC2\xB6v\xE2\x80\xB0w\xC2\xB1x\xC3\x97y\xC3\xB7z;1,2|3\t4\n"));
}

BENCHMARK(sniff_comma_report)->Unit(benchmark::kMicrosecond);
BENCHMARK(sniff_semicolon_report)->Unit(benchmark::kMicrosecond);
BENCHMARK(sniff_section_sign_report)->Unit(benchmark::kMicrosecond);
BENCHMARK(sniff_unit_separator_report)->Unit(benchmark::kMicrosecond);
BENCHMARK(sniff_quoted_blank_table)->Unit(benchmark::kMicrosecond);
BENCHMARK(sniff_many_symbols)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
