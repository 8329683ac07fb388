#include "ui/work/prepared_load.h"

#include "ui/logic/rate_calculation.h"
#include "ui/logic/view_slice.h"

namespace vantoro {

const std::vector<std::string>& raw_preview_columns() {
    static const std::vector<std::string> columns = {"Sales Period", "Store Name",    "Sales Region",
                                                     "Sales Type",   "Units of Sold", "Final Royalty"};
    return columns;
}

std::vector<std::string> raw_preview_columns_of(const result_bundle& bundle) {
    std::vector<std::string> columns = raw_preview_columns();
    std::size_t loaded = 0;
    for (const statement_info& s : bundle.statements) loaded += s.status == statement_info::state::loaded;
    if (loaded > 1) columns.insert(columns.begin(), "Statement");
    return columns;
}

namespace {

// Everything the window shows of a processed bundle.
void prepare_views(prepared_load& out, load_limits limits, work_progress& progress, const step_hook& after_step) {
    auto step_done = [&](const char* step) {
        if (after_step) after_step(step);
        progress.check_cancelled();
    };
    step_done("processed");

    progress.begin_stage("Preparing the views");
    out.summary_view = view_slice(out.bundle.store_summary, limits.view_rows);
    step_done("summary view");
    out.detail_view = view_slice(out.bundle.detail_ext, limits.view_rows);
    step_done("detail view");
    out.region_view = view_slice(out.bundle.region, limits.view_rows);
    step_done("region view");
    const std::vector<std::string> raw_columns = raw_preview_columns_of(out.bundle);
    out.raw_view = view_slice(out.bundle.df_cleaned, raw_columns, limits.raw_preview_rows);
    step_done("raw view");
    out.stores = store_choices(out.bundle.detail_ext);
    step_done("store list");
    out.summary_search = row_search_index::build(out.bundle.store_summary);
    out.detail_search = row_search_index::build(out.bundle.detail_ext);
    out.region_search = row_search_index::build(out.bundle.region);
    out.raw_columns = column_positions(out.bundle.df_cleaned, raw_columns);
    out.raw_search = row_search_index::build(out.bundle.df_cleaned, out.raw_columns);
    step_done("search index");
    out.insights = make_insights_view(out.bundle.insights);
    if (raw_columns.size() > raw_preview_columns().size()) {
        out.insights.statements = make_statement_chart(out.bundle.statements);
        place_check_lines(out.insights, out.bundle.statements);
    }
    step_done("insights");
}

}  // namespace

prepared_load prepare_load(const std::string& path, const load_options& options, load_limits limits,
                           work_progress& progress, const step_hook& after_step) {
    prepared_load out;
    statement_request request;
    request.path = path;
    request.options = options;
    statement_set_options set;
    set.layouts = options.layouts;
    set.threads = options.threads;
    set.insights = options.insights;
    out.bundle = process_statements({request}, set, &progress);
    prepare_views(out, limits, progress, after_step);
    return out;
}

prepared_load prepare_load(const std::vector<statement_request>& statements, const statement_set_options& options,
                           load_limits limits, work_progress& progress, const step_hook& after_step) {
    prepared_load out;
    out.bundle = process_statements(statements, options, &progress);
    prepare_views(out, limits, progress, after_step);
    return out;
}

}  // namespace vantoro
