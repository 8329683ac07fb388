// The window during long work, as a user meets it: a load started by Return in the open dialog
// until the label reads "Loaded:", an export until "Saved", and the load of a report whose one
// store has 100,000 distinct periods (a megabyte-long period list on every detail row). Each runs
// through App with the window shown, so the views lay out and paint as after a real load.
//     build/bench/window_work_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// Counters: max_gap_ms, the longest time between two ticks of a 10 ms timer on the window's
// thread (how long the window could not paint or react; under 200 is the goal), and for the
// period report peak_MB (the process's resident high-water mark, reset through
// /proc/self/clear_refs just before the load) and above_start_MB (that peak less the resident
// memory before the load). Run the period benchmark alone for a clean memory figure:
//     build/bench/window_work_bench --benchmark_filter=period
// The loads read the messy report (bench/messy_report.h), written to the temporary folder once
// before the benchmarks (not timed), as users' statements look. Qt runs
// headless (offscreen) unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/messy_report.h"
#include "bench/process_memory.h"
#include "bench/report_generator.h"
#include "ui/app.h"
#include "ui/dialogs.h"

namespace {

using vantoro::bench::reset_peak_memory;
using vantoro::bench::status_mb;

namespace fs = std::filesystem;

std::string report_1m;
std::string report_periods;

// Answers the open and save dialogs with fixed paths at once, as a user pressing Return would;
// records the last message instead of showing it.
class answering_dialogs : public vantoro::Dialogs {
public:
    QString open_answer;
    QString save_answer;
    QString last_title;
    std::optional<QString> open_file(QWidget*, const QString&) override { return open_answer; }
    std::optional<QString> save_file(QWidget*, const QString&) override { return save_answer; }
    void message(QWidget*, vantoro::severity, const QString& title, const QString&) override { last_title = title; }
    bool open_url(const QUrl&) override { return true; }
    // The benchmarks load reports whose columns are found; a column dialog is cancelled.
    std::optional<vantoro::column_answer> choose_columns(QWidget*, const vantoro::column_question&) override {
        return std::nullopt;
    }
};

// The longest gap between two ticks of a 10 ms timer while alive.
class gap_meter {
public:
    gap_meter() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            max_gap_ms_ = std::max(max_gap_ms_, since_last_.restart());
        });
        since_last_.start();
        timer_.start();
    }
    double max_gap_ms() {
        max_gap_ms_ = std::max(max_gap_ms_, since_last_.elapsed());  // the gap up to now counts too
        return static_cast<double>(max_gap_ms_);
    }

private:
    QTimer timer_;
    QElapsedTimer since_last_;
    qint64 max_gap_ms_ = 0;
};

struct shown_window {
    QWidget root;
    answering_dialogs dialogs;
    std::ostringstream diagnostics;
    std::unique_ptr<vantoro::App> app;

    shown_window() {
        app = std::make_unique<vantoro::App>(&root, dialogs, diagnostics);
        root.show();
        QApplication::processEvents();
    }
    // Lets Qt lay out and paint what the load changed.
    void settle() {
        root.repaint();
        QApplication::processEvents();
    }
};

// Return in the open dialog until "Loaded:"; each iteration loads the report again over the
// previous one, as a second load does.
void BM_open_dialog_to_loaded_1m_rows(benchmark::State& state) {
    shown_window window;
    window.dialogs.open_answer = QString::fromStdString(report_1m);
    double worst_gap = 0;
    for (auto _ : state) {
        gap_meter gaps;
        window.app->load_csv();
        window.settle();
        worst_gap = std::max(worst_gap, gaps.max_gap_ms());
        if (!window.app->lbl_info->text().startsWith("Loaded:")) {
            state.SkipWithError(window.app->lbl_info->text().toStdString().c_str());
            break;
        }
    }
    state.counters["max_gap_ms"] = worst_gap;
}
BENCHMARK(BM_open_dialog_to_loaded_1m_rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The first load of a 3,000,000-row messy report (250 MB) into the window, with the peak resident
// memory of the process. The report is written when this benchmark runs, outside the timing. (A
// second load over a loaded report holds both until the new one is complete, by design.)
void BM_open_dialog_to_loaded_3m_rows(benchmark::State& state) {
    const std::string report_3m =
        (fs::temp_directory_path() / ("vantoro_window_bench_3m_" + std::to_string(::getpid()) + ".csv")).string();
    vantoro::bench::write_messy_report(report_3m, 3'000'000);
    double worst_gap = 0, peak = 0;
    {
        shown_window window;
        window.dialogs.open_answer = QString::fromStdString(report_3m);
        reset_peak_memory();
        for (auto _ : state) {
            gap_meter gaps;
            window.app->load_csv();
            window.settle();
            worst_gap = std::max(worst_gap, gaps.max_gap_ms());
            peak = std::max(peak, status_mb("VmHWM"));
            if (!window.app->lbl_info->text().startsWith("Loaded:")) {
                state.SkipWithError(window.app->lbl_info->text().toStdString().c_str());
                break;
            }
        }
    }
    fs::remove(report_3m);
    state.counters["max_gap_ms"] = worst_gap;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_open_dialog_to_loaded_3m_rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_export_1m_rows(benchmark::State& state) {
    shown_window window;
    window.dialogs.open_answer = QString::fromStdString(report_1m);
    window.app->load_csv();
    const fs::path out = fs::temp_directory_path() / ("vantoro_window_bench_" + std::to_string(::getpid()) + ".xlsx");
    window.dialogs.save_answer = QString::fromStdString(out.string());
    double worst_gap = 0;
    for (auto _ : state) {
        gap_meter gaps;
        window.app->export_excel();
        worst_gap = std::max(worst_gap, gaps.max_gap_ms());
        if (window.dialogs.last_title != "Saved") {
            state.SkipWithError(("export ended with " + window.dialogs.last_title.toStdString()).c_str());
            break;
        }
    }
    fs::remove(out);
    state.counters["max_gap_ms"] = worst_gap;
}
BENCHMARK(BM_export_1m_rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The 100,000-period report, with the Detail Store tab (a megabyte period list in every row)
// in front while it loads and paints.
void BM_load_100000_period_report(benchmark::State& state) {
    double worst_gap = 0, peak = 0, above_start = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<shown_window>();
        window->app->tab_control->setCurrentWidget(window->app->tab_detail_ext);
        window->dialogs.open_answer = QString::fromStdString(report_periods);
        const double start_mb = status_mb("VmRSS");
        reset_peak_memory();
        state.ResumeTiming();

        gap_meter gaps;
        window->app->load_csv();
        window->settle();
        worst_gap = std::max(worst_gap, gaps.max_gap_ms());
        peak = std::max(peak, status_mb("VmHWM"));
        above_start = std::max(above_start, status_mb("VmHWM") - start_mb);
        if (!window->app->lbl_info->text().startsWith("Loaded:")) {
            state.SkipWithError(window->app->lbl_info->text().toStdString().c_str());
            break;
        }
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["max_gap_ms"] = worst_gap;
    state.counters["peak_MB"] = peak;
    state.counters["above_start_MB"] = above_start;
}
BENCHMARK(BM_load_100000_period_report)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);

    const fs::path tmp = fs::temp_directory_path();
    const std::string pid = std::to_string(::getpid());
    report_1m = (tmp / ("vantoro_window_bench_1m_" + pid + ".csv")).string();
    report_periods = (tmp / ("vantoro_window_bench_periods_" + pid + ".csv")).string();
    int status = 0;
    try {
        vantoro::bench::write_messy_report(report_1m, 1'000'000);
        vantoro::bench::write_many_periods_report(report_periods, 100000, 1000);
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    benchmark::Shutdown();
    fs::remove(report_1m);
    fs::remove(report_periods);
    return status;
}
