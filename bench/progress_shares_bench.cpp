// The share of each stage in a load and in an export, the figures behind the one progress bar
// of the window (ui/logic/progress_plan.cpp): the time from a stage's start to the next stage's
// start (or the end), as a percentage of the whole, on the generated report of 1,000,000 rows
// (bench/report_generator.h, the same as tools/make_report 1000000). The file is written once
// and read from the page cache, as a report loaded a second time is.
//     build/bench/progress_shares_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// load_shares: prepare_load as the window runs it (processing, then the tables); decoded_shares:
// the same report read as Windows-1252, for the share of "Decoding"; export_shares:
// write_workbook of that load's bundle to a workbook in the temporary folder.
// Counters: "<stage>_pct" per stage, "total_s" the whole run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/report_generator.h"
#include "export/export_signals.h"
#include "export/workbook_writer.h"
#include "processing/work_progress.h"
#include "ui/work/prepared_load.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Hears of every stage as it begins and keeps when.
class stage_clock : public vantoro::work_progress {
public:
    void begin_stage(std::string name, std::uint64_t total = 0) override {
        starts_.emplace_back(name, clock_type::now());
        work_progress::begin_stage(std::move(name), total);
    }

    // Each stage's time as a percentage of the time from `started` to `ended`, a stage that
    // comes several times ("Writing sheet …") under its common start.
    void report(benchmark::State& state, clock_type::time_point started, clock_type::time_point ended) const {
        const double whole = std::chrono::duration<double>(ended - started).count();
        std::map<std::string, double> seconds;
        for (std::size_t i = 0; i < starts_.size(); ++i) {
            const auto next = i + 1 < starts_.size() ? starts_[i + 1].second : ended;
            std::string name = starts_[i].first;
            if (name.starts_with("Writing sheet")) name = "Writing sheets";
            seconds[name] += std::chrono::duration<double>(next - starts_[i].second).count();
        }
        if (!starts_.empty())
            seconds["(before the first stage)"] += std::chrono::duration<double>(starts_[0].second - started).count();
        for (const auto& [name, s] : seconds) state.counters[name + "_pct"] = 100.0 * s / whole;
        state.counters["total_s"] = whole;
    }

private:
    std::vector<std::pair<std::string, clock_type::time_point>> starts_;
};

bool report_written = false;

const std::string& report_1m() {
    static const std::string path = [] {
        report_written = true;
        std::string p = (fs::temp_directory_path() / ("vantoro_shares_" + std::to_string(::getpid()) + ".csv")).string();
        vantoro::bench::report_shape shape;
        shape.rows = 1'000'000;
        vantoro::bench::write_report(p, shape);
        return p;
    }();
    return path;
}

vantoro::prepared_load load(const vantoro::load_options& options, vantoro::work_progress& progress) {
    return vantoro::prepare_load(report_1m(), options, {2000, 500}, progress, nullptr);
}

void run_load(benchmark::State& state, const vantoro::load_options& options) {
    {
        vantoro::work_progress quiet;
        load(options, quiet);  // reads the file into the page cache
    }
    for (auto _ : state) {
        stage_clock clock;
        const auto started = clock_type::now();
        vantoro::prepared_load loaded = load(options, clock);
        const auto ended = clock_type::now();
        state.PauseTiming();
        clock.report(state, started, ended);
        { vantoro::prepared_load released = std::move(loaded); }
        state.ResumeTiming();
    }
}

void load_shares(benchmark::State& state) { run_load(state, {}); }

void decoded_shares(benchmark::State& state) {
    vantoro::load_options options;
    options.encoding = vantoro::text_encoding::windows_1252;
    run_load(state, options);
}

void export_shares(benchmark::State& state) {
    vantoro::work_progress quiet;
    const vantoro::prepared_load loaded = load({}, quiet);
    const std::string target =
        (fs::temp_directory_path() / ("vantoro_shares_" + std::to_string(::getpid()) + ".xlsx")).string();
    for (auto _ : state) {
        stage_clock clock;
        const auto started = clock_type::now();
        vantoro::write_workbook(loaded.bundle, target, &clock);
        const auto ended = clock_type::now();
        state.PauseTiming();
        clock.report(state, started, ended);
        state.ResumeTiming();
    }
    fs::remove(target);
}

BENCHMARK(load_shares)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(decoded_shares)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(export_shares)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    vantoro::prepare_export_signals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    if (report_written) fs::remove(report_1m(), ignored);
    return 0;
}
