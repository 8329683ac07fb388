// The views' filter and the Insights tab with the generated 1,000,000-row report loaded
// (bench/report_generator.h) through the window, as a user loads it:
//     build/bench/row_filter_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// - keystroke/<text>: one keystroke in the Raw Preview's filter field, from the text changing to
//   the view refilled with the first 500 matches and "N of M rows" set, over all 1,000,000 cleaned
//   rows; "typing" cycles through the prefixes of "Apple Music 10" as a user types them (the
//   first letters match most rows), max_ms is the slowest keystroke seen. Goal: under 100 ms.
// - find/<text>: the search alone (ui/logic/row_filter), without the view.
// - search_index_raw: making the Raw Preview's search index, done once per load on the worker.
// - insights_tab: filling the Insights tab from a prepared view on the window's thread while the
//   tab is out of sight, as a load does (tables, data checks; the charts wait until they are
//   seen), and insights_tab_painted the same with the tab shown and painted (the chart on show
//   drawn at once).
//   Goal: under 200 ms. insights_view: preparing that view from the bundle (on the worker).
//   insights_tab_many_periods: the tab for a report of 100,000 sales periods.
// The report is written and loaded once before the benchmarks run (not timed). Qt runs headless
// (offscreen) unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/report_generator.h"
#include "ui/app.h"
#include "ui/insights/insights_panel.h"
#include "ui/logic/insight_charts.h"
#include "ui/logic/row_filter.h"
#include "ui/work/prepared_load.h"
#include "ui/tables/row_filter.h"

namespace {

struct loaded_window {
    QWidget root;
    std::ostringstream diagnostics;
    std::unique_ptr<vantoro::App> app;
};

loaded_window* window = nullptr;

const vantoro::report_table& cleaned() { return window->app->result->df_cleaned; }

std::vector<std::size_t> raw_columns() { return vantoro::column_positions(cleaned(), vantoro::raw_preview_columns()); }

void BM_keystroke(benchmark::State& state, std::vector<std::string> texts) {
    vantoro::row_filter* filter = window->app->filter_raw;
    filter->field->setText("");
    std::size_t next = 0;
    double slowest = 0;
    QString last_count;
    int last_shown = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        filter->field->setText(QString::fromStdString(texts[next]));
        slowest = std::max(slowest, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        next = (next + 1) % texts.size();
        if (next == 0) {
            state.PauseTiming();
            last_count = filter->lbl_count->text();
            last_shown = window->app->tree_raw->model()->rowCount();
            filter->field->setText("");  // a fresh start of the typing
            state.ResumeTiming();
        }
    }
    state.counters["max_ms"] = slowest;
    state.counters["shown_rows"] = last_shown;
    state.SetLabel(("last text: " + last_count).toStdString());
    filter->field->setText("");
}

std::vector<std::string> prefixes(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t n = 1; n <= text.size(); ++n) out.push_back(text.substr(0, n));
    return out;
}

BENCHMARK_CAPTURE(BM_keystroke, typing, prefixes("Apple Music 10"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_keystroke, one_letter, std::vector<std::string>{"a"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_keystroke, period, std::vector<std::string>{"2024-07"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_keystroke, non_ascii, std::vector<std::string>{"M\xC3\x9CZIK"})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_keystroke, no_match, std::vector<std::string>{"zzz"})->Unit(benchmark::kMillisecond);

void BM_find(benchmark::State& state, std::string text) {
    static const vantoro::row_search_index index = vantoro::row_search_index::build(cleaned(), raw_columns());
    std::size_t matches = 0;
    for (auto _ : state) {
        const vantoro::filter_result found = index.find(text, vantoro::App::raw_preview_row_limit);
        matches = found.matches;
        benchmark::DoNotOptimize(found.rows.data());
    }
    state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK_CAPTURE(BM_find, one_letter, std::string("a"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_find, store, std::string("apple music 10"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_find, no_match, std::string("zzz"))->Unit(benchmark::kMillisecond);

void BM_search_index_raw(benchmark::State& state) {
    const std::vector<std::size_t> columns = raw_columns();
    for (auto _ : state) {
        vantoro::row_search_index index = vantoro::row_search_index::build(cleaned(), columns);
        benchmark::DoNotOptimize(&index);
    }
    state.counters["rows"] = static_cast<double>(cleaned().row_count());
}
BENCHMARK(BM_search_index_raw)->Unit(benchmark::kMillisecond);

void BM_insights_view(benchmark::State& state) {
    for (auto _ : state) {
        vantoro::insights_view view = vantoro::make_insights_view(window->app->result->insights);
        benchmark::DoNotOptimize(&view);
    }
}
BENCHMARK(BM_insights_view)->Unit(benchmark::kMillisecond);

void show_insights(vantoro::App& app) {
    app.insights->show_insights(
        std::make_shared<const vantoro::insights_view>(vantoro::make_insights_view(app.result->insights)),
        &app.result->df_cleaned, &app.result->row_lines);
}

void BM_insights_tab(benchmark::State& state) {
    vantoro::App& app = *window->app;
    const auto view = std::make_shared<const vantoro::insights_view>(vantoro::make_insights_view(app.result->insights));
    for (auto _ : state) app.insights->show_insights(view, &app.result->df_cleaned, &app.result->row_lines);
    state.counters["periods"] = static_cast<double>(view->periods.categories.size());
    state.counters["check_lines"] = [&] {
        std::size_t n = 0;
        for (const auto& group : view->checks) n += group.lines.size();
        return static_cast<double>(n);
    }();
}
BENCHMARK(BM_insights_tab)->Unit(benchmark::kMillisecond);

// Each inner page in turn is the one shown, as after a load with the Insights tab open.
void BM_insights_tab_painted(benchmark::State& state) {
    vantoro::App& app = *window->app;
    window->root.show();
    app.tab_control->setCurrentWidget(app.tab_insights);
    QApplication::processEvents();
    const auto view = std::make_shared<const vantoro::insights_view>(vantoro::make_insights_view(app.result->insights));
    int page = 0;
    for (auto _ : state) {
        app.insights->tabs->setCurrentIndex(page);
        app.insights->show_insights(view, &app.result->df_cleaned, &app.result->row_lines);
        window->root.repaint();
        QApplication::processEvents();
        page = (page + 1) % app.insights->tabs->count();
    }
    window->root.hide();
}
BENCHMARK(BM_insights_tab_painted)->Unit(benchmark::kMillisecond);

// The report of one store in 100,000 periods (write_many_periods_report): the chart draws the
// first 120 periods, the table holds them all. Loaded when this benchmark runs, outside the timing.
void BM_insights_tab_many_periods(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vantoro_row_filter_bench_periods_" + std::to_string(::getpid()) + ".csv"))
                                 .string();
    vantoro::bench::write_many_periods_report(path);
    loaded_window periods;
    periods.app = std::make_unique<vantoro::App>(&periods.root, vantoro::default_dialogs(), periods.diagnostics);
    periods.app->progress_dialog_delay_ms = 1 << 30;
    periods.app->load_csv_from_path(path);
    std::filesystem::remove(path);
    if (!periods.app->result) {
        state.SkipWithError("the period report did not load");
        return;
    }
    vantoro::App& app = *periods.app;
    const auto view = std::make_shared<const vantoro::insights_view>(vantoro::make_insights_view(app.result->insights));
    for (auto _ : state) app.insights->show_insights(view, &app.result->df_cleaned, &app.result->row_lines);
    state.counters["periods"] = static_cast<double>(view->periods.period_count);
    state.counters["charted"] = static_cast<double>(view->periods.categories.size());
}
BENCHMARK(BM_insights_tab_many_periods)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);

    const std::string path =
        (std::filesystem::temp_directory_path() / ("vantoro_row_filter_bench_" + std::to_string(::getpid()) + ".csv"))
            .string();
    vantoro::bench::write_report(path);  // 1,000,000 rows
    loaded_window loaded;
    loaded.app = std::make_unique<vantoro::App>(&loaded.root, vantoro::default_dialogs(), loaded.diagnostics);
    loaded.app->progress_dialog_delay_ms = 1 << 30;  // no progress dialog
    loaded.app->load_csv_from_path(path);
    std::filesystem::remove(path);
    if (!loaded.app->result || !loaded.app->lbl_info->text().startsWith("Loaded:")) {
        std::fprintf(stderr, "the report did not load: %s\n", loaded.app->lbl_info->text().toStdString().c_str());
        return 1;
    }
    window = &loaded;
    show_insights(*loaded.app);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window = nullptr;
    loaded.app.reset();
    return 0;
}
