// Whole-report processing speed: process_file on the generated royalty report of 100,000,
// 1,000,000 and 3,000,000 rows (bench/report_generator.h: 8 columns, ~83 bytes a row, about 2,000
// stores, 60 regions, 8 sales types in mixed spellings, 12 periods, ~1% empty cells). Each size is
// run once per repetition; quote the medians:
//     build/bench/process_file_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// "peak_MB" is the peak resident memory of one process_file call run alone in a child process.
// For the whole program: tools/make_report 1000000 /tmp/r.csv && /usr/bin/time -v report_dump --count /tmp/r.csv
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/report_generator.h"
#include "processing/result_bundle.h"

namespace {

std::vector<std::string> written_files;

// The report of `rows` rows, written once and removed when the program ends.
const std::string& report_of(std::size_t rows) {
    static std::map<std::size_t, std::string> paths;
    auto [it, inserted] = paths.try_emplace(rows);
    if (inserted) {
        it->second = (std::filesystem::temp_directory_path() /
                      ("vantoro_process_bench_" + std::to_string(::getpid()) + "_" + std::to_string(rows) + ".csv"))
                         .string();
        written_files.push_back(it->second);
        vantoro::bench::report_shape shape;
        shape.rows = rows;
        vantoro::bench::write_report(it->second, shape);
    }
    return it->second;
}

// Peak resident memory, in MB, of a child process that runs process_file on `path` once. The
// child starts from this process's (small) resident set; measured once per size.
double peak_mb_of_one_run(const std::string& path) {
    static std::map<std::string, double> measured;
    auto [it, inserted] = measured.try_emplace(path, 0.0);
    if (!inserted) return it->second;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 0;
        try {
            benchmark::DoNotOptimize(vantoro::process_file(path));
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    int status = 0;
    struct rusage usage {};
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        it->second = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return it->second;
}

void process_file_bench(benchmark::State& state) {
    const std::string& path = report_of(static_cast<std::size_t>(state.range(0)));
    std::size_t kept_rows = 0;
    for (auto _ : state) {
        vantoro::result_bundle bundle = vantoro::process_file(path);
        // Freeing the previous report is not part of processing the next one.
        state.PauseTiming();
        kept_rows = bundle.df_cleaned.row_count();
        { vantoro::result_bundle released = std::move(bundle); }
        state.ResumeTiming();
    }
    state.counters["kept_rows"] = static_cast<double>(kept_rows);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["peak_MB"] = peak_mb_of_one_run(path);
}

BENCHMARK(process_file_bench)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(3'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& path : written_files) std::filesystem::remove(path);
    return 0;
}
