// Reading speed: detect_delimiter + read_report on the generated royalty report of 100,000 and
// 1,000,000 rows (bench/report_generator.h: 8 columns, ~83 bytes a row, ~1% empty cells).
//     build/bench/read_report_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Peak memory: run one size under /usr/bin/time -v (--benchmark_filter=1000000).
// read_report_section_sign_bench reads the 1,000,000-row report with '§' between its fields.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/report_generator.h"
#include "processing/reading/csv_reader.h"
#include "processing/reading/delimiter_detection.h"

namespace {

std::vector<std::string> written_files;

// The shared realistic report (8 columns, ~1% empty cells, some quoted fields), written once per
// size and removed when the program ends.
std::string report_of(std::size_t rows) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("vantoro_read_bench_" + std::to_string(::getpid()) + "_" + std::to_string(rows) + ".csv"))
                           .string();
    if (std::filesystem::exists(path)) return path;
    written_files.push_back(path);
    vantoro::bench::report_shape shape;
    shape.rows = rows;
    vantoro::bench::write_report(path, shape);
    return path;
}

void read_report_bench(benchmark::State& state) {
    const std::string path = report_of(static_cast<std::size_t>(state.range(0)));
    std::size_t rows = 0;
    for (auto _ : state) {
        char32_t delimiter = vantoro::detect_delimiter(path);
        vantoro::report_table table = vantoro::read_report(path, delimiter);
        rows = table.row_count();
        benchmark::DoNotOptimize(table);
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(read_report_bench)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same report with '§' (two bytes in UTF-8) between its fields instead of ',', read with that
// delimiter given: the cost of matching a delimiter of several bytes.
std::string section_sign_report_of(std::size_t rows) {
    const std::string source = report_of(rows);
    const std::string path = source.substr(0, source.size() - 4) + "_section.csv";
    if (std::filesystem::exists(path)) return path;
    written_files.push_back(path);
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::string converted;
        bool quoted = false;
        for (char c : line) {
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) converted += "\xC2\xA7";
            else converted += c;
        }
        out << converted << '\n';
    }
    return path;
}

void read_report_section_sign_bench(benchmark::State& state) {
    const std::string path = section_sign_report_of(static_cast<std::size_t>(state.range(0)));
    std::size_t rows = 0;
    for (auto _ : state) {
        vantoro::report_table table = vantoro::read_report(path, U'\u00A7');
        rows = table.row_count();
        benchmark::DoNotOptimize(table);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

BENCHMARK(read_report_section_sign_bench)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& path : written_files) std::filesystem::remove(path);
    return 0;
}
