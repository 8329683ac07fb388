// Progress and cancellation of a load: the stages arrive in order with their counts, and a stop
// request ends the load with work_cancelled within the stage it arrives in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/report_generator.h"
#include "processing/load_options.h"
#include "processing/result_bundle.h"
#include "processing/work_progress.h"

namespace vantoro {
namespace {

// A progress object that records every stage with its total and the count it reached.
class recording_progress : public work_progress {
public:
    struct stage {
        std::string name;
        std::uint64_t total = 0;
        std::uint64_t done_at_end = 0;
    };

    void begin_stage(std::string name, std::uint64_t total = 0) override {
        close_stage();
        work_progress::begin_stage(name, total);
        stages.push_back({name, total, 0});
        if (on_stage) on_stage(name);
    }
    void close_stage() {
        if (!stages.empty()) stages.back().done_at_end = read().done;
    }

    std::vector<stage> stages;
    std::function<void(const std::string&)> on_stage;
};

// A generated report, removed when the test ends.
class generated_report {
public:
    explicit generated_report(std::size_t rows) {
        static int counter = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("vantoro_progress_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".csv"))
                    .string();
        bench::report_shape shape;
        shape.rows = rows;
        bench::write_report(path_, shape);
    }
    ~generated_report() { std::filesystem::remove(path_); }
    const std::string& path() const { return path_; }
    std::uint64_t size() const { return std::filesystem::file_size(path_); }

private:
    std::string path_;
};

const std::vector<std::string> load_stages = {"Reading",           "Splitting",            "Cleaning units",
                                              "Cleaning royalties", "Cleaning sales types", "Summarising",
                                              "Looking for insights"};

// Rows enough that a load on three threads cuts every stage into parts (reading into two,
// the others into three).
constexpr std::uint64_t rows_in_parts = 400'000;

load_options on_threads(std::size_t threads) {
    load_options options;
    options.threads = threads;
    return options;
}

// On one thread and on three, where each stage's parts count into one bar together.
TEST(load_progress, stages_come_in_order_with_their_counts) {
    const generated_report report(rows_in_parts);
    for (const std::size_t threads : {1, 3}) {
        SCOPED_TRACE(threads);
        recording_progress progress;
        const result_bundle bundle = process_file(report.path(), on_threads(threads), &progress);
        progress.close_stage();

        std::vector<std::string> names;
        for (const auto& s : progress.stages) names.push_back(s.name);
        ASSERT_EQ(names, load_stages);
        const std::uint64_t kept = bundle.df_cleaned.row_count();
        const std::uint64_t want_totals[] = {report.size(), report.size(), rows_in_parts, rows_in_parts,
                                             kept,          kept,          kept};
        for (std::size_t i = 0; i < load_stages.size(); ++i) {
            SCOPED_TRACE(load_stages[i]);
            EXPECT_EQ(progress.stages[i].total, want_totals[i]);
            EXPECT_EQ(progress.stages[i].done_at_end, want_totals[i]) << "the stage did not count to its end";
        }
        EXPECT_LT(kept, rows_in_parts);  // a few rows lack a number and are dropped before the sales types
    }
}

TEST(load_progress, a_stop_asked_for_before_the_load_ends_it_at_once) {
    const generated_report report(10);
    recording_progress progress;
    progress.request_cancel();
    EXPECT_THROW(process_file(report.path(), std::nullopt, &progress), work_cancelled);
    EXPECT_TRUE(progress.stages.empty());
}

// A stop asked for from another thread as each stage begins is honoured inside that stage, at
// its first check, not only when the next stage begins; on three threads too, where every part
// of the stage checks.
TEST(load_progress, a_stop_is_honoured_within_every_stage) {
    const generated_report report(rows_in_parts);
    for (const std::size_t threads : {1, 3})
        for (const std::string& stop_in : load_stages) {
            SCOPED_TRACE(stop_in + " on " + std::to_string(threads) + " threads");
            recording_progress progress;
            progress.on_stage = [&](const std::string& name) {
                if (name == stop_in) std::thread([&] { progress.request_cancel(); }).join();
            };
            EXPECT_THROW(process_file(report.path(), on_threads(threads), &progress), work_cancelled);
            const work_progress::snapshot at_stop = progress.read();
            EXPECT_EQ(at_stop.stage, stop_in);
            EXPECT_LT(at_stop.done, at_stop.total) << "the stop was only noticed at the stage's end";
        }
}

// The window's case: a load runs on a worker thread and the user cancels it while the file is
// being read.
TEST(load_progress, a_cancel_from_another_thread_stops_a_big_load_while_it_reads) {
    const generated_report report(1'000'000);
    work_progress progress;
    std::atomic<bool> loading{true};
    std::string stage_at_cancel;
    std::thread canceller([&] {
        while (loading.load()) {
            const work_progress::snapshot now = progress.read();
            if (now.stage == "Splitting" && now.done > 0) {
                stage_at_cancel = now.stage;
                progress.request_cancel();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    bool cancelled = false;
    try {
        process_file(report.path(), std::nullopt, &progress);
    } catch (const work_cancelled&) {
        cancelled = true;
    }
    loading = false;
    canceller.join();
    ASSERT_TRUE(cancelled) << "the load was not stopped";
    EXPECT_EQ(stage_at_cancel, "Splitting");
    EXPECT_EQ(progress.read().stage, "Splitting") << "the stop was noticed only in a later stage";
}

}  // namespace
}  // namespace vantoro
