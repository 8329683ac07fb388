#include "ui/tables/table_tab.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/logic/heading_sort.h"
#include "ui/logic/view_slice.h"
#include "ui/tables/row_filter.h"
#include "ui/tables/table_view.h"
#include "ui/widgets/display_table_model.h"
#include "ui/widgets/view_keyboard.h"

namespace vantoro {

table_tab::table_tab(const QString& title, std::size_t view_limit, std::size_t filter_limit, std::ostream& out,
                     QWidget* parent)
    : QWidget(parent), view_limit_(view_limit), out_(out) {
    setAccessibleName(title);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    view = make_table_view(this);
    connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        const bool reverse =
            col >= 0 && static_cast<std::size_t>(col) < next_reverse_.size() && next_reverse_[col];
        sort_column(col, reverse);
    });
    new view_keyboard(view, [this](int col, bool reverse) { sort_column(col, reverse); });

    filter = new row_filter(
        title, filter_limit, [this](report_table rows) { show_table(std::move(rows)); }, this);
    // The field stands above the view, which keeps all the height.
    grid->addWidget(filter, 0, 0);
    grid->addWidget(view, 1, 0);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    QWidget::setTabOrder(filter->field, view);
}

display_table_model* table_tab::model() const { return static_cast<display_table_model*>(view->model()); }

void table_tab::show_table(report_table table) {
    if (table.row_count() > view_limit_) table = view_slice(table, view_limit_);
    const std::size_t columns = table.column_count();
    model()->set_table(std::move(table));
    next_reverse_.assign(columns, false);
    for (int c = 0; c < static_cast<int>(columns); ++c) view->horizontalHeader()->resizeSection(c, 150);
}

void table_tab::sort_column(int col, bool reverse) {
    try {
        display_table_model* shown = model();
        if (col < 0 || col >= shown->columnCount())
            throw std::out_of_range("no column " + std::to_string(col) + " in this view");
        std::vector<std::string> number_texts;
        const std::vector<std::string_view> texts = shown->column_views(col, number_texts);
        shown->apply_order(heading_sort_order(texts, shown->row_ids(), reverse));
        next_reverse_.at(static_cast<std::size_t>(col)) = !reverse;
    } catch (const std::exception& e) {
        out_ << "Sort error: " << e.what() << std::endl;
    }
}

}  // namespace vantoro
