// Export speed and memory: the whole workbook of the 1,000,000-row benchmark report, its check
// included, and of a 1,100,000-row report, whose cleaned rows take two sheets.
//     build/bench/export_bench --benchmark_repetitions=3
// Counters per run: the rows of each sheet, the workbook's size, the resident memory of the
// loaded bundle (loaded_MB) and the highest resident memory during the export above it
// (export_peak_MB; the kernel's high-water mark is reset through /proc/self/clear_refs just
// before the export). A watcher thread reads the progress every millisecond, as the window
// does: first_rows_s is when it first saw rows counted, check_s how long the stage "Checking
// the workbook" lasted and check_share its part of the whole export; pack_s how long "Packing the
// workbook" lasted (the workbook's last parts and the copy into the target's folder), write_s
// how long the sheets took to be written and compressed before it. The bundle
// comes from process_file on the generated report; while report processing is not available it
// is built directly in the same shape (label "built bundle").
// export_cancelled presses Cancel in a stage of the 1,000,000-row export (first argument: 0 while
// the cleaned rows are written and compressed, 1 while the workbook is checked; second: the
// milliseconds after the stage began) and times request -> noticed by the poller that stands for
// the progress dialog (cancel_noticed_ms; it reads the progress every millisecond, the window
// every 50 ms) and request -> worker done (worker_done_s: write_workbook has returned
// work_cancelled and removed its files). target_written and leftovers must be 0.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "export/workbook_writer.h"
#include "processing/result_bundle.h"
#include "process_memory.h"
#include "report_generator.h"

namespace {

using vantoro::bench::reset_peak_memory;
using vantoro::bench::status_mb;

namespace fs = std::filesystem;
using vantoro::column;
using vantoro::report_table;
using vantoro::result_bundle;

// The cleaned rows and the three summaries in the shape process_file gives for the generated
// report: 8 columns, about 2,000 stores, 60 regions, 8 sales types, 12 periods.
result_bundle built_bundle(std::size_t rows) {
    vantoro::bench::report_random random(20240101);
    const char* types[] = {"STREAM", "AD_SUPPORTED_STREAM", "PREMIUM_STREAM", "DOWNLOAD",
                           "RADIO", "VIDEO", "UGC", "RINGTONE"};
    auto text_column = [&](auto&& make) {
        vantoro::text_store_builder store;
        std::vector<vantoro::text_cell> cells(rows);
        for (auto& cell : cells) {
            if (random.chance(0.01)) continue;
            std::string text = make();
            cell.offset = static_cast<std::uint32_t>(store.append(text));
            cell.length = static_cast<std::uint32_t>(text.size());
        }
        return column::text(store.finish(), std::move(cells));
    };
    auto numbered = [&](const char* prefix, std::uint32_t n) {
        return [&random, prefix, n] { return prefix + std::to_string(random.below(n)); };
    };
    result_bundle b;
    b.df_cleaned.add_column("Sales Period", text_column(numbered("2024-", 12)));
    b.df_cleaned.add_column("Store Name", text_column(numbered("Spotify ", 2000)));
    b.df_cleaned.add_column("Sales Region", text_column(numbered("Region ", 60)));
    b.df_cleaned.add_column("Sales Type", text_column([&] { return std::string(types[random.below(8)]); }));
    b.df_cleaned.add_column("Artist", text_column(numbered("Artist Name ", 5000)));
    b.df_cleaned.add_column("Track Title", text_column(numbered("Track Title ", 20000)));
    std::vector<double> units(rows), royalty(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        units[i] = std::floor(std::exp(random.unit() * 11.0));
        royalty[i] = units[i] * (0.001 + random.unit() * 0.1);
    }
    b.df_cleaned.add_column("Units of Sold", column::numbers(units));
    b.df_cleaned.add_column("Final Royalty", column::numbers(royalty));

    auto summary = [&](std::size_t n, const std::vector<std::pair<std::string, bool>>& columns) {
        report_table table;
        for (const auto& [name, is_text] : columns) {
            if (is_text) {
                std::vector<std::optional<std::string>> texts;
                for (std::size_t i = 0; i < n; ++i) texts.push_back(name + " " + std::to_string(i));
                table.add_column(name, column::from_texts(texts));
            } else {
                std::vector<double> values;
                for (std::size_t i = 0; i < n; ++i) values.push_back(random.unit() * 1000);
                table.add_column(name, column::numbers(values));
            }
        }
        return table;
    };
    b.store_summary = summary(2000, {{"Store Name", true}, {"Total_Units", false}, {"Total_Royalty", false},
                                     {"Avg_Royalty_Per_Play", false}, {"Est_Low", false},
                                     {"Est_High", false}, {"Sales Period", true}});
    b.detail_ext = summary(32000, {{"Store Name", true}, {"Sales Type", true}, {"Sales Period", true},
                                   {"Sales Region", true}, {"Avg Royalty", false},
                                   {"Higher Royalty", false}, {"Lower Royalty", false}});
    b.region = summary(60, {{"Sales Region", true}, {"Total_Units", false}, {"Total_Royalty", false},
                            {"Avg_Royalty_Per_Play", false}, {"Sales Period", true}});
    return b;
}

struct loaded_report {
    result_bundle bundle;
    bool processed = false;
};

loaded_report load_report(std::size_t rows) {
        loaded_report r;
        const fs::path csv = fs::temp_directory_path() /
                             ("vantoro_export_bench_" + std::to_string(::getpid()) + ".csv");
        vantoro::bench::report_shape shape;
        shape.rows = rows;
        vantoro::bench::write_report(csv.string(), shape);
        try {
            r.bundle = vantoro::process_file(csv.string());
            r.processed = true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "process_file failed (%s); using a built bundle\n", e.what());
            r.bundle = built_bundle(rows);
        }
        fs::remove(csv);
        return r;
}

const loaded_report& report() {
    static const loaded_report loaded = load_report(1'000'000);
    return loaded;
}

// Times what the window would see of one export's progress.
struct progress_watch {
    using clock = std::chrono::steady_clock;
    vantoro::work_progress progress;
    clock::time_point start = clock::now();
    std::atomic<double> first_rows_s{-1};
    std::atomic<double> check_start_s{-1};
    std::atomic<double> pack_start_s{-1};
    std::atomic<bool> done{false};
    std::thread watcher;

    progress_watch() {
        watcher = std::thread([this] {
            while (!done) {
                const auto s = progress.read();
                const double now = std::chrono::duration<double>(clock::now() - start).count();
                if (first_rows_s < 0 && s.done > 0) first_rows_s = now;
                if (check_start_s < 0 && s.stage == "Checking the workbook") check_start_s = now;
                if (pack_start_s < 0 && s.stage == "Packing the workbook") pack_start_s = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    double finish() {
        const double end = std::chrono::duration<double>(clock::now() - start).count();
        done = true;
        watcher.join();
        return end;
    }
};

void export_workbook(benchmark::State& state) {
    const loaded_report& loaded = report();
    const std::string path =
        (fs::temp_directory_path() / ("vantoro_export_bench_" + std::to_string(::getpid()) + ".xlsx")).string();
    const double loaded_mb = status_mb("VmRSS");
    double peak_mb = 0;
    double first_rows = 0, check = 0, share = 0, pack = 0, write = 0;
    for (auto _ : state) {
        reset_peak_memory();
        const double before = status_mb("VmRSS");
        progress_watch watch;
        vantoro::write_workbook(loaded.bundle, path, &watch.progress);
        const double total = watch.finish();
        peak_mb = std::max(peak_mb, status_mb("VmHWM") - before);
        first_rows = watch.first_rows_s;
        check = total - watch.check_start_s;
        share = check / total;
        pack = watch.check_start_s - watch.pack_start_s;
        write = watch.pack_start_s;
    }
    state.counters["write_s"] = write;
    state.counters["first_rows_s"] = first_rows;
    state.counters["check_s"] = check;
    state.counters["check_share"] = share;
    state.counters["pack_s"] = pack;
    state.SetLabel(loaded.processed ? "processed report" : "built bundle");
    state.counters["raw_rows"] = static_cast<double>(loaded.bundle.df_cleaned.row_count());
    state.counters["store_rows"] = static_cast<double>(loaded.bundle.store_summary.row_count());
    state.counters["detail_rows"] = static_cast<double>(loaded.bundle.detail_ext.row_count());
    state.counters["region_rows"] = static_cast<double>(loaded.bundle.region.row_count());
    state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
    state.counters["loaded_MB"] = loaded_mb;
    state.counters["export_peak_MB"] = peak_mb;
    fs::remove(path);
}

BENCHMARK(export_workbook)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Sets TMPDIR while it lives, so that the export's private folders can be counted.
class tmpdir_scope {
public:
    explicit tmpdir_scope(const fs::path& folder) {
        if (const char* old = std::getenv("TMPDIR")) previous_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~tmpdir_scope() {
        if (previous_) ::setenv("TMPDIR", previous_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> previous_;
};

void export_cancelled(benchmark::State& state) {
    const char* stage = state.range(0) == 0 ? "Writing sheet 4 of 4: Raw_Cleaned" : "Checking the workbook";
    using clock = std::chrono::steady_clock;
    const loaded_report& loaded = report();
    const fs::path base = fs::temp_directory_path() / ("vantoro_export_bench_cancel_" + std::to_string(::getpid()));
    const fs::path scratch = base / "tmp";
    fs::create_directories(scratch);
    const std::string path = (base / "cancelled.xlsx").string();
    const auto delay = std::chrono::milliseconds(state.range(1));
    double noticed_ms = -1, worker_done_s = -1, stage_before_cancel_s = -1;
    bool cancelled = false;
    for (auto _ : state) {
        tmpdir_scope tmpdir(scratch);
        vantoro::work_progress progress;
        std::atomic<bool> finished{false};
        std::atomic<clock::rep> requested_at{0};
        std::atomic<clock::rep> noticed_at{0};
        clock::time_point stage_began{};
        // The user: waits for the stage, then presses Cancel.
        std::thread user([&] {
            while (!finished && progress.read().stage != stage)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (finished) return;
            stage_began = clock::now();
            std::this_thread::sleep_for(delay);
            requested_at = clock::now().time_since_epoch().count();
            progress.request_cancel();
        });
        // The dialog: reads what it polls, the stage and the cancel flag.
        std::thread dialog([&] {
            while (!finished) {
                const auto snapshot = progress.read();
                benchmark::DoNotOptimize(snapshot);
                if (progress.cancel_requested() && noticed_at == 0) noticed_at = clock::now().time_since_epoch().count();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        try {
            vantoro::write_workbook(loaded.bundle, path, &progress);
        } catch (const vantoro::work_cancelled&) {
            cancelled = true;
        }
        const clock::time_point done = clock::now();
        finished = true;
        user.join();
        dialog.join();
        const clock::time_point requested{clock::duration(requested_at.load())};
        if (requested_at != 0) {
            worker_done_s = std::chrono::duration<double>(done - requested).count();
            noticed_ms = std::chrono::duration<double, std::milli>(clock::duration(noticed_at.load()) -
                                                                   requested.time_since_epoch())
                             .count();
            stage_before_cancel_s = std::chrono::duration<double>(requested - stage_began).count();
        }
    }
    if (!cancelled) state.SkipWithError("the export was not cancelled");
    state.counters["cancel_noticed_ms"] = noticed_ms;
    state.counters["worker_done_s"] = worker_done_s;
    state.counters["stage_before_cancel_s"] = stage_before_cancel_s;
    state.counters["target_written"] = fs::exists(path) ? 1 : 0;
    state.counters["leftovers"] = static_cast<double>(std::distance(fs::directory_iterator(scratch), {}));
    state.SetLabel(loaded.processed ? "processed report" : "built bundle");
    fs::remove_all(base);
}

BENCHMARK(export_cancelled)
    ->Args({0, 200})
    ->Args({1, 100})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// A report of 1,100,000 rows: the cleaned rows go on over "Raw_Cleaned (2)". The export checks
// each sheet's rows when it reads the workbook back, so a run that ends is a complete workbook.
void export_1100k_rows(benchmark::State& state) {
    static const loaded_report loaded = load_report(1'100'000);
    const std::string path =
        (fs::temp_directory_path() / ("vantoro_export_bench_big_" + std::to_string(::getpid()) + ".xlsx")).string();
    for (auto _ : state) vantoro::write_workbook(loaded.bundle, path);
    state.SetLabel(loaded.processed ? "processed report" : "built bundle");
    state.counters["raw_rows"] = static_cast<double>(loaded.bundle.df_cleaned.row_count());
    state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
    fs::remove(path);
}

BENCHMARK(export_1100k_rows)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
