// Reading speed: detect_delimiter + read_report on a generated royalty report of 100,000 and
// 1,000,000 rows (8 columns, about 83 bytes a row, ~1% empty cells, some quoted titles).
//     build/bench/read_report_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Peak memory: run one size under /usr/bin/time -v (--benchmark_filter=1000000).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "processing/csv_reader.h"
#include "processing/delimiter_detection.h"

namespace {

std::vector<std::string> written_files;

// Writes a report like the ones our users receive: ~2,000 stores, 60 regions, 8 sales types in
// mixed spellings, 12 periods, US-style numbers, track titles (some quoted, holding commas).
std::string write_report(std::size_t rows) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("vantoro_read_bench_" + std::to_string(::getpid()) + "_" + std::to_string(rows) + ".csv"))
                           .string();
    if (std::filesystem::exists(path)) return path;
    written_files.push_back(path);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::mt19937_64 rng(rows);
    const char* types[] = {"Stream", "stream", "Download", "DOWNLOAD", "Ad-Supported", "ad-supported stream",
                           "Premium", "premium "};
    const char* titles[] = {"Lagu Rindu", "\"Hello, Goodbye\"", "Rock 'n' Roll", "Cinta (Remix)", "Bohemian Rhapsody",
                            "\"Me, Myself & I\"", "Sweet Child o' Mine", "Hujan"};
    std::fputs("Sales Period,Store Name,Sales Region,Sales Type,Track Title,ISRC,Units of Sold,Final Royalty\n", f);
    std::string line;
    char field[64];
    for (std::size_t i = 0; i < rows; ++i) {
        const auto r = rng();
        const auto gaps = rng();
        line.clear();
        for (int col = 0; col < 8; ++col) {
            if (col > 0) line += ',';
            // About one cell in a hundred is empty.
            if (((gaps >> (col * 8)) & 0xFF) < 3) continue;
            switch (col) {
                case 0: std::snprintf(field, sizeof field, "2024-%02u", static_cast<unsigned>(r % 12 + 1)); break;
                case 1: std::snprintf(field, sizeof field, "Store %04u", static_cast<unsigned>((r >> 4) % 2000)); break;
                case 2: std::snprintf(field, sizeof field, "Region %02u", static_cast<unsigned>((r >> 16) % 60)); break;
                case 3: std::snprintf(field, sizeof field, "%s", types[(r >> 22) % 8]); break;
                case 4: std::snprintf(field, sizeof field, "%s", titles[(r >> 25) % 8]); break;
                case 5: std::snprintf(field, sizeof field, "IDA2%07u", static_cast<unsigned>((r >> 28) % 10000000)); break;
                case 6: std::snprintf(field, sizeof field, "%u", static_cast<unsigned>((r >> 52) % 5000)); break;
                default:
                    std::snprintf(field, sizeof field, "%.6f", static_cast<double>((r >> 8) % 1000000) / 1e5);
            }
            line += field;
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
    return path;
}

void read_report_bench(benchmark::State& state) {
    const std::string path = write_report(static_cast<std::size_t>(state.range(0)));
    std::size_t rows = 0;
    for (auto _ : state) {
        char delimiter = vantoro::detect_delimiter(path);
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& path : written_files) std::filesystem::remove(path);
    return 0;
}
