// The one progress bar of a real load and a real export of a generated report: seen at the end
// and the start of every stage and, from another thread, whenever it looks, it only moves
// forward, and every count names its unit in the user's words.
#include <QProgressDialog>
#include <QTimer>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include <unistd.h>

#include "bench/report_generator.h"
#include "export/workbook_writer.h"
#include "loaded_report_fixture.h"
#include "ui/work/background_work.h"
#include "ui/work/prepared_load.h"

namespace vantoro::testing {
namespace {

using ::testing::Contains;
using ::testing::IsSupersetOf;

// Keeps every view it gives: at the end of each stage, at the start of the next, and whenever
// another thread looks (watch()).
class recording_progress : public weighted_progress {
public:
    using weighted_progress::weighted_progress;

    void begin_stage(std::string name, std::uint64_t total = 0) override {
        keep_view();
        weighted_progress::begin_stage(std::move(name), total);
        keep_view();
    }

    // Looks at the work from another thread every millisecond while `work` runs.
    void watch(const std::function<void()>& work) {
        std::atomic<bool> done{false};
        std::thread looker([&] {
            while (!done) {
                keep_view();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        work();
        done = true;
        looker.join();
        keep_view();
    }

    std::vector<progress_view> views() {
        std::lock_guard lock(mutex_);
        return views_;
    }

private:
    // Looked at and kept under one lock: two threads that looked in turn keep their views in
    // the order they looked.
    void keep_view() {
        std::lock_guard lock(mutex_);
        views_.push_back(view());
    }

    std::mutex mutex_;
    std::vector<progress_view> views_;
};

// Checks what a user saw of one piece of work; returns the stages shown.
std::set<std::string> check_views(const std::vector<progress_view>& views) {
    // A count says what it counts: "12 of 83 MB read", "1,200 of 20,000 rows cleaned".
    const std::regex count_form(R"(^[0-9,.]+( of [0-9,.]+)? (MB|kB|bytes|rows?) [a-z ]+$)");
    std::set<std::string> stages;
    double before = 0;
    for (const progress_view& v : views) {
        EXPECT_GE(v.fraction, before) << v.stage << " / " << v.count;
        before = v.fraction;
        if (!v.count.empty()) {
            EXPECT_TRUE(std::regex_match(v.count, count_form)) << v.count;
        }
        if (!v.stage.empty()) stages.insert(v.stage);
    }
    // The work's own words for its stages never reach the screen.
    for (const char* inner : {"Reading", "Decoding", "Splitting", "Cleaning units", "Summarising",
                              "Preparing the views", "Packing the workbook"})
        EXPECT_FALSE(stages.count(inner)) << inner;
    return stages;
}

TEST(progress_of_real_work, a_load_and_an_export_move_one_bar_forward_and_name_their_units) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vantoro_progress_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string report = (folder / "report.csv").string();
    bench::report_shape shape;
    shape.rows = 20'000;
    shape.stores = 50;
    bench::write_report(report, shape);

    recording_progress loading(load_plan());
    std::optional<prepared_load> loaded;
    loading.watch([&] { loaded.emplace(prepare_load(report, {}, {2000, 500}, loading, nullptr)); });
    const std::vector<progress_view> load_views = loading.views();
    EXPECT_THAT(check_views(load_views),
                IsSupersetOf({"Reading the file", "Finding the rows and columns", "Cleaning the units sold",
                              "Adding up per store and region", "Filling the tables"}));
    // The counts of a load: the file in bytes, then its rows.
    std::vector<std::string> counts;
    for (const progress_view& v : load_views) counts.push_back(v.count);
    EXPECT_THAT(counts, Contains(::testing::MatchesRegex(".* of 1.7 MB read")));
    EXPECT_THAT(counts, Contains(::testing::MatchesRegex(".* of 20,000 rows cleaned")));

    const result_bundle& bundle = loaded->bundle;
    const std::uint64_t rows = bundle.store_summary.row_count() + bundle.detail_ext.row_count() +
                               bundle.region.row_count() + bundle.df_cleaned.row_count();
    recording_progress exporting(export_plan(), rows);
    exporting.watch([&] { write_workbook(bundle, (folder / "out.xlsx").string(), &exporting); });
    const std::vector<progress_view> export_views = exporting.views();
    EXPECT_THAT(check_views(export_views),
                IsSupersetOf({"Writing sheet 4 of 4: Raw_Cleaned", "Compressing the workbook",
                              "Checking the saved workbook"}));
    EXPECT_DOUBLE_EQ(export_views.back().fraction, 1.0);
    fs::remove_all(folder);
}

// The window's dialog: one bar for the whole load, well past the processing by the time the
// tables are filled, and the stage in the user's words.
class progress_dialog_test : public loaded_report_test {};

TEST_F(progress_dialog_test, shows_one_bar_for_the_whole_load) {
    app->progress_dialog_delay_ms = 0;
    std::atomic<bool> released{false};
    app->work_step_hook = [&](const std::string& step) {
        if (step != "summary view") return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!released && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    std::vector<int> values;
    std::vector<QString> labels;
    int maximum = 0;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = root.findChild<QProgressDialog*>("progress_dialog");
        if (!dialog || !dialog->isVisible()) return;
        values.push_back(dialog->value());
        labels.push_back(dialog->labelText());
        maximum = dialog->maximum();
        if (values.size() == 5) released = true;
    });
    watch.start();
    app->load_csv_from_path(write_file("good.csv", good_report_text));
    watch.stop();
    released = true;
    ASSERT_GE(values.size(), 5u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // Held while filling the tables: everything the processing does is behind the bar.
    EXPECT_GT(values[4], maximum * 8 / 10);
    EXPECT_EQ(labels[4], "Filling the tables");
    EXPECT_EQ(app->lbl_info->text(), "Loaded: good.csv (dropped: 0)");
}

}  // namespace
}  // namespace vantoro::testing
