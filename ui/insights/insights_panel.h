// The Insights tab: royalty and units by sales period, the stores and regions that carry the
// money, and the data checks, each on a page of its own.
#pragma once

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "processing/report_table.h"
#include "ui/logic/insight_charts.h"

class QLabel;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantoro {

class Dialogs;
class chart_panel;
class text_table_model;

class insights_panel : public QWidget {
    Q_OBJECT

public:
    insights_panel(Dialogs& dialogs, QWidget* parent);

    // Shows `view`. The data checks show kept rows' cells from `cleaned`, found through
    // `row_lines` (each row's file line); both must stay until the next show_insights() or
    // show_nothing().
    void show_insights(std::shared_ptr<const insights_view> view, const report_table* cleaned,
                       const std::vector<std::uint32_t>* row_lines);
    // The empty tab of a window without a report.
    void show_nothing();
    // Shows line `index` of data check `group` (positions in the view's checks) beside the list:
    // a kept row's cells, or for a row that was dropped the reason.
    void show_check_line(std::size_t group, std::size_t index);

    QTabWidget* tabs = nullptr;  // "By sales period", "Stores", "Regions", "Data checks"
    chart_panel* periods = nullptr;
    chart_panel* stores = nullptr;
    chart_panel* regions = nullptr;
    // "By statement": royalty and units per statement; a tab (after "Regions") only while the
    // report holds several statements.
    chart_panel* statements = nullptr;
    QWidget* checks_page = nullptr;
    QTreeWidget* tree_checks = nullptr;   // one entry per kind, its lines below it
    QLabel* lbl_check_row = nullptr;      // the line shown, and what is suspect about it
    QTableView* table_check_row = nullptr;  // that row's cells

private:
    void show_statement_tab(bool shown);
    void show_checks();
    void on_check_item(QTreeWidgetItem* item);

    std::shared_ptr<const insights_view> view_;
    const report_table* cleaned_ = nullptr;
    const std::vector<std::uint32_t>* row_lines_ = nullptr;
    text_table_model* row_model_ = nullptr;
};

}  // namespace vantoro
