// Table view speed with a big report loaded: filling all four views from the result bundle of
// the generated 1,000,000-row report (bench/report_generator.h), and one heading sort of a full
// 2,000-row view, by a number column and by a text column.
//     build/bench/views_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// The report is written and processed once before the benchmarks run (not timed). Qt runs
// headless (offscreen) unless QT_QPA_PLATFORM says otherwise. "fill_and_paint" also lets Qt
// lay out and paint the visible tab, as the window does after a load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTableView>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench/report_generator.h"
#include "processing/result_bundle.h"
#include "ui/app.h"

namespace {

struct loaded_window {
    QWidget root;
    std::ostringstream diagnostics;
    std::unique_ptr<vantoro::App> app;
};

loaded_window* window = nullptr;

void fill_all_views(vantoro::App& app) {
    app.show_summary();
    app.show_detail_ext();
    app.show_region();
    app.show_raw_preview();
}

void BM_fill_four_views(benchmark::State& state) {
    vantoro::App& app = *window->app;
    for (auto _ : state) fill_all_views(app);
    state.counters["summary_rows"] = app.tree_summary->model()->rowCount();
    state.counters["detail_rows"] = app.tree_detail_ext->model()->rowCount();
    state.counters["region_rows"] = app.tree_region->model()->rowCount();
    state.counters["raw_rows"] = app.tree_raw->model()->rowCount();
}
BENCHMARK(BM_fill_four_views)->Unit(benchmark::kMillisecond);

void BM_fill_and_paint(benchmark::State& state) {
    vantoro::App& app = *window->app;
    window->root.show();
    QApplication::processEvents();
    for (auto _ : state) {
        fill_all_views(app);
        window->root.repaint();
        QApplication::processEvents();
    }
    window->root.hide();
}
BENCHMARK(BM_fill_and_paint)->Unit(benchmark::kMillisecond);

// One click's worth of sorting of the 2,000-row detail view; directions alternate as clicks do.
void BM_heading_sort(benchmark::State& state, int col) {
    vantoro::App& app = *window->app;
    app.show_detail_ext();
    bool reverse = false;
    for (auto _ : state) {
        app._treeview_sort_column(app.tree_detail_ext, col, reverse);
        reverse = !reverse;
    }
    state.counters["rows"] = app.tree_detail_ext->model()->rowCount();
    if (!window->diagnostics.str().empty()) state.SkipWithError(window->diagnostics.str().c_str());
}
BENCHMARK_CAPTURE(BM_heading_sort, by_number_avg_royalty, 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_heading_sort, by_text_store_name, 0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);

    const std::string path =
        (std::filesystem::temp_directory_path() / ("vantoro_views_bench_" + std::to_string(::getpid()) + ".csv"))
            .string();
    vantoro::bench::write_report(path);  // 1,000,000 rows
    loaded_window loaded;
    loaded.app = std::make_unique<vantoro::App>(&loaded.root, vantoro::default_dialogs(), loaded.diagnostics);
    try {
        loaded.app->result = vantoro::process_file(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "process_file failed: %s\n", e.what());
        std::filesystem::remove(path);
        return 1;
    }
    std::filesystem::remove(path);
    loaded.app->data = &loaded.app->result->df_cleaned;
    window = &loaded;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window = nullptr;
    loaded.app.reset();
    return 0;
}
