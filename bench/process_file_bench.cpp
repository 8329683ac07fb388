// messy_process_file_bench: the same on the messy report of 1,000,000 and 3,000,000 rows
// (bench/messy_report.h: Zipf-like store popularity, non-ASCII and quoted names, 26 sales type
// spellings, 2 to 10 decimals, thousands separators), the one users' loads look like, on every
// core and on one thread, and at 1,000,000 rows also without the insights (what they cost);
// the whole-process figure, beside pandas: bench/compare_with_pandas.py build --threads 1,2.
//
// Whole-report processing speed: process_file on the generated royalty report of 100,000,
// 1,000,000 and 3,000,000 rows (bench/report_generator.h: 8 columns, ~83 bytes a row, about 2,000
// stores, 60 regions, 8 sales types in mixed spellings, 12 periods, ~1% empty cells). Each size is
// run once per repetition; quote the medians:
//     build/bench/process_file_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// What the insights cost is a difference of a few percent, smaller than a busy machine's drift:
// compare with and without them in one run whose repetitions are interleaved, so that the drift
// falls on both alike:
//     build/bench/process_file_bench --benchmark_filter='^process_file_bench/rows:1000000/'
//         --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//         --benchmark_report_aggregates_only=true
// "peak_MB" is the peak resident memory of one process_file call run alone in a child process.
// For the whole program: tools/make_report 1000000 /tmp/r.csv && /usr/bin/time -v report_dump --count /tmp/r.csv
//
// many_periods_bench: the report of one store that sold in 100,000 distinct periods across 1,000
// regions (write_many_periods_report), whose 1,000 detail rows all carry the store's 1 MB period
// list; memory must stay proportional to the file, not to rows x list length.
//
// cancel_latency_bench: the 3,000,000-row report is cancelled from another thread a few
// milliseconds into each stage; "<stage>_ms" is the time from the request to work_cancelled.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/messy_report.h"
#include "bench/report_generator.h"
#include "processing/result_bundle.h"

namespace {

std::vector<std::string> written_files;

std::string scratch_path(const std::string& name) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("vantoro_process_bench_" + std::to_string(::getpid()) + "_" + name + ".csv"))
                           .string();
    written_files.push_back(path);
    return path;
}

// The report of `rows` rows, written once and removed when the program ends.
const std::string& report_of(std::size_t rows) {
    static std::map<std::size_t, std::string> paths;
    auto [it, inserted] = paths.try_emplace(rows);
    if (inserted) {
        it->second = scratch_path(std::to_string(rows));
        vantoro::bench::report_shape shape;
        shape.rows = rows;
        vantoro::bench::write_report(it->second, shape);
    }
    return it->second;
}

// Peak resident memory, in MB, of a child process that runs process_file on `path` once. The
// child starts from this process's (small) resident set; measured once per size.
double peak_mb_of_one_run(const std::string& path, const vantoro::load_options& options) {
    static std::map<std::pair<std::string, std::pair<std::size_t, bool>>, double> measured;
    auto [it, inserted] = measured.try_emplace({path, {options.threads, options.insights}}, 0.0);
    if (!inserted) return it->second;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 0;
        try {
            benchmark::DoNotOptimize(vantoro::process_file(path, options));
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

// Loads `path` once per iteration and reports the kept rows, the file's size and the peak memory.
void measure_loads(benchmark::State& state, const std::string& path, const vantoro::load_options& options = {}) {
    std::size_t kept_rows = 0;
    for (auto _ : state) {
        vantoro::result_bundle bundle = vantoro::process_file(path, options);
        // Freeing the previous report is not part of processing the next one.
        state.PauseTiming();
        kept_rows = bundle.df_cleaned.row_count();
        { vantoro::result_bundle released = std::move(bundle); }
        state.ResumeTiming();
    }
    state.counters["kept_rows"] = static_cast<double>(kept_rows);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["peak_MB"] = peak_mb_of_one_run(path, options);
}

// Arguments: rows, insights (1: computed, 0: left out, to see what they cost).
void process_file_bench(benchmark::State& state) {
    vantoro::load_options options;
    options.insights = state.range(1) != 0;
    measure_loads(state, report_of(static_cast<std::size_t>(state.range(0))), options);
}

BENCHMARK(process_file_bench)
    ->ArgNames({"rows", "insights"})
    ->Args({100'000, 1})
    ->Args({1'000'000, 1})
    ->Args({1'000'000, 0})
    ->Args({3'000'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The messy report of `rows` rows, written once and removed when the program ends.
const std::string& messy_report_of(std::size_t rows) {
    static std::map<std::size_t, std::string> paths;
    auto [it, inserted] = paths.try_emplace(rows);
    if (inserted) {
        it->second = scratch_path("messy_" + std::to_string(rows));
        vantoro::bench::write_messy_report(it->second, rows);
    }
    return it->second;
}

// Arguments: rows, threads (0: one per core), insights (1: computed, 0: left out).
void messy_process_file_bench(benchmark::State& state) {
    vantoro::load_options options;
    options.threads = static_cast<std::size_t>(state.range(1));
    options.insights = state.range(2) != 0;
    measure_loads(state, messy_report_of(static_cast<std::size_t>(state.range(0))), options);
}

BENCHMARK(messy_process_file_bench)
    ->ArgNames({"rows", "threads", "insights"})
    ->Args({1'000'000, 0, 1})
    ->Args({1'000'000, 0, 0})
    ->Args({1'000'000, 1, 1})
    ->Args({3'000'000, 0, 1})
    ->Args({3'000'000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void many_periods_bench(benchmark::State& state) {
    static const std::string path = [] {
        std::string p = scratch_path("many_periods");
        vantoro::bench::write_many_periods_report(p, 100'000, 1'000);
        return p;
    }();
    std::size_t detail_rows = 0;
    for (auto _ : state) {
        vantoro::result_bundle bundle = vantoro::process_file(path);
        state.PauseTiming();
        detail_rows = bundle.detail_ext.row_count();
        { vantoro::result_bundle released = std::move(bundle); }
        state.ResumeTiming();
    }
    state.counters["detail_rows"] = static_cast<double>(detail_rows);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["peak_MB"] = peak_mb_of_one_run(path, {});
}

BENCHMARK(many_periods_bench)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Cancels the load a few milliseconds after the stage `stop_in` begins.
class cancelling_progress : public vantoro::work_progress {
public:
    explicit cancelling_progress(std::string stop_in) : stop_in_(std::move(stop_in)) {}
    ~cancelling_progress() override {
        if (canceller_.joinable()) canceller_.join();
    }
    void begin_stage(std::string name, std::uint64_t total = 0) override {
        const bool stop_here = name == stop_in_;
        work_progress::begin_stage(std::move(name), total);
        if (!stop_here) return;
        canceller_ = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            requested_at_ = std::chrono::steady_clock::now();
            request_cancel();
        });
    }
    // After the load ended: the time from the request to now, in ms (the thread is joined first).
    double ms_since_request() {
        const auto now = std::chrono::steady_clock::now();
        if (canceller_.joinable()) canceller_.join();
        return std::chrono::duration<double, std::milli>(now - requested_at_).count();
    }

private:
    std::string stop_in_;
    std::thread canceller_;
    std::chrono::steady_clock::time_point requested_at_;
};

void cancel_latency_bench(benchmark::State& state) {
    const std::string& path = report_of(3'000'000);
    const char* stages[] = {"Reading", "Splitting", "Cleaning units", "Cleaning royalties",
                            "Cleaning sales types", "Summarising"};
    std::map<std::string, double> worst;
    for (auto _ : state) {
        for (const char* stage : stages) {
            cancelling_progress progress(stage);
            double ms = -1;  // stays negative when the load was not cancelled
            try {
                vantoro::process_file(path, std::nullopt, &progress);
            } catch (const vantoro::work_cancelled&) {
                ms = progress.ms_since_request();
            }
            worst[stage] = std::max(worst[stage], ms);
        }
    }
    for (const auto& [stage, ms] : worst) {
        std::string name = stage;
        std::replace(name.begin(), name.end(), ' ', '_');
        state.counters[name + "_ms"] = ms;
    }
}

BENCHMARK(cancel_latency_bench)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& path : written_files) std::filesystem::remove(path);
    return 0;
}
