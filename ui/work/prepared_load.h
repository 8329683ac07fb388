// Everything a load gives the window, made in one go off the window's thread so that the window
// takes all of it or none of it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "processing/load_options.h"
#include "processing/report_table.h"
#include "processing/result_bundle.h"
#include "processing/statements/statement_set.h"
#include "processing/work_progress.h"
#include "ui/logic/insight_charts.h"
#include "ui/logic/row_filter.h"

namespace vantoro {

// The columns of the cleaned rows that the raw preview shows, in this order.
const std::vector<std::string>& raw_preview_columns();
// The raw preview's columns for `bundle`: with several statements in it, "Statement" first.
std::vector<std::string> raw_preview_columns_of(const result_bundle& bundle);

struct prepared_load {
    result_bundle bundle;
    // What the four views show (view_slice() of the bundle's tables, sharing their texts).
    report_table summary_view;
    report_table detail_view;
    report_table region_view;
    report_table raw_view;
    // The calculator's store choices.
    std::vector<std::string> stores;
    // The four views' filters: the whole tables' texts, ready to search (the raw one over the
    // raw preview's columns of the cleaned rows).
    row_search_index summary_search;
    row_search_index detail_search;
    row_search_index region_search;
    row_search_index raw_search;
    std::vector<std::size_t> raw_columns;  // positions of the raw preview's columns in df_cleaned
    // What the Insights tab shows.
    insights_view insights;
};

// Called between the steps of a load with the name of the step just done ("processed",
// "summary view", "detail view", "region view", "raw view", "store list", "search index",
// "insights"); may throw to fail the load there.
using step_hook = std::function<void(const std::string& step)>;

struct load_limits {
    std::size_t view_rows;
    std::size_t raw_preview_rows;
};

// Processes the report at `path` read with `options` and makes everything the window shows of
// it. Reports its stages to `progress` and stops with work_cancelled when asked. The bundle's
// statements list holds the one statement.
prepared_load prepare_load(const std::string& path, const load_options& options, load_limits limits,
                           work_progress& progress, const step_hook& after_step);

// The same for several statements loaded as one report (process_statements). Throws
// statements_failed when none can be used.
prepared_load prepare_load(const std::vector<statement_request>& statements, const statement_set_options& options,
                           load_limits limits, work_progress& progress, const step_hook& after_step);

}  // namespace vantoro
