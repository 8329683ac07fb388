// App's handlers that show the loaded report in the tabs: each hands the part of the report the
// tab shows to the tab's own class.
#include <QTableView>

#include <memory>

#include "ui/app.h"
#include "ui/insights/insights_panel.h"
#include "ui/logic/rate_calculation.h"
#include "ui/logic/row_filter.h"
#include "ui/logic/view_slice.h"
#include "ui/simulator/simulator_tab.h"
#include "ui/tables/row_filter.h"
#include "ui/tables/table_tab.h"
#include "ui/tables/table_view.h"
#include "ui/work/prepared_load.h"

namespace vantoro {

QTableView* App::_make_tree(QWidget* parent) { return make_table_view(parent); }

table_tab* App::tab_of(QTableView* tree) { return qobject_cast<table_tab*>(tree->parentWidget()); }

void App::_populate_tree(QTableView* tree, report_table df) {
    if (table_tab* tab = tab_of(tree)) tab->show_table(std::move(df));
}

void App::_treeview_sort_column(QTableView* tree, int col, bool reverse) {
    if (table_tab* tab = tab_of(tree)) tab->sort_column(col, reverse);
}

// Each show_ also points the view's filter at the table shown, with an empty field.
void App::show_summary() {
    if (!result) return;
    _populate_tree(tree_summary, view_slice(result->store_summary, view_row_limit));
    filter_summary->set_source(&result->store_summary, std::nullopt);
}

void App::show_region() {
    if (!result) return;
    _populate_tree(tree_region, view_slice(result->region, view_row_limit));
    filter_region->set_source(&result->region, std::nullopt);
}

void App::show_detail_ext() {
    if (!result) return;
    _populate_tree(tree_detail_ext, view_slice(result->detail_ext, view_row_limit));
    filter_detail_ext->set_source(&result->detail_ext, std::nullopt);
}

void App::show_raw_preview() {
    if (!data) return;
    const std::vector<std::string> columns = result ? raw_preview_columns_of(*result) : raw_preview_columns();
    _populate_tree(tree_raw, view_slice(*data, columns, raw_preview_row_limit));
    filter_raw->set_source(data, column_positions(*data, columns));
}

void App::_take_filters(prepared_load& loaded) {
    filter_summary->set_source(&result->store_summary, std::nullopt, std::move(loaded.summary_search));
    filter_region->set_source(&result->region, std::nullopt, std::move(loaded.region_search));
    filter_detail_ext->set_source(&result->detail_ext, std::nullopt, std::move(loaded.detail_search));
    filter_raw->set_source(&result->df_cleaned, std::move(loaded.raw_columns), std::move(loaded.raw_search));
}

void App::populate_simulator_options() {
    if (!result) return;
    simulator_tab_->show_store_choices(store_choices(result->detail_ext));
}

void App::on_sim_store_change() { simulator_tab_->on_store_change(); }

void App::calculate_simulator() { simulator_tab_->calculate(); }

void App::_take_insights(prepared_load& loaded) {
    insights->show_insights(std::make_shared<const insights_view>(std::move(loaded.insights)), &result->df_cleaned,
                            &result->row_lines);
}

}  // namespace vantoro
