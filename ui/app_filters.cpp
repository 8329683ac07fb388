// App's filter fields: one above each table view, and Ctrl+F to reach the current tab's field.
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>

#include "ui/app.h"
#include "ui/logic/row_filter.h"
#include "ui/prepared_load.h"
#include "ui/views/row_filter.h"

namespace vantoro {

void App::build_row_filters() {
    struct view {
        QWidget* tab;
        QTableView* tree;
        row_filter** filter;
        const char* name;
        std::size_t limit;
    };
    const view views[] = {{tab_summary, tree_summary, &filter_summary, "filter_summary", view_row_limit},
                          {tab_region, tree_region, &filter_region, "filter_region", view_row_limit},
                          {tab_raw, tree_raw, &filter_raw, "filter_raw", raw_preview_row_limit},
                          {tab_detail_ext, tree_detail_ext, &filter_detail_ext, "filter_detail_ext", view_row_limit}};
    for (const view& v : views) {
        QTableView* tree = v.tree;
        auto* filter = new row_filter(
            v.tab->accessibleName(), v.limit, [this, tree](report_table rows) { _populate_tree(tree, std::move(rows)); },
            v.tab);
        filter->setObjectName(v.name);
        filter->field->setObjectName(QString(v.name) + "_text");
        filter->lbl_count->setObjectName(QString(v.name) + "_count");
        *v.filter = filter;
        // The field stands above the view, which keeps all the height.
        auto* grid = static_cast<QGridLayout*>(v.tab->layout());
        grid->removeWidget(tree);
        grid->addWidget(filter, 0, 0);
        grid->addWidget(tree, 1, 0);
        grid->setRowStretch(0, 0);
        grid->setRowStretch(1, 1);
        QWidget::setTabOrder(filter->field, tree);
    }

    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), root);
    find->setObjectName("shortcut_filter");
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        QWidget* page = tab_control->currentWidget();
        for (row_filter* filter : {filter_summary, filter_region, filter_raw, filter_detail_ext})
            if (filter->parentWidget() == page) filter->focus_field();
    });
}

void App::_take_filters(prepared_load& loaded) {
    filter_summary->set_source(&result->store_summary, std::nullopt, std::move(loaded.summary_search));
    filter_region->set_source(&result->region, std::nullopt, std::move(loaded.region_search));
    filter_detail_ext->set_source(&result->detail_ext, std::nullopt, std::move(loaded.detail_search));
    filter_raw->set_source(&result->df_cleaned, std::move(loaded.raw_columns), std::move(loaded.raw_search));
}

}  // namespace vantoro
