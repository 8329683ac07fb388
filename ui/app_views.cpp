// App's table views: building, filling and heading sorts.
#include <QGridLayout>
#include <QHeaderView>
#include <QTableView>

#include "ui/logic/heading_sort.h"
#include "ui/app.h"
#include "ui/display_table_model.h"
#include "ui/view_keyboard.h"
#include "ui/prepared_load.h"
#include "ui/logic/row_filter.h"
#include "ui/logic/view_slice.h"
#include "ui/views/row_filter.h"

namespace vantoro {

QTableView* App::_make_tree(QWidget* parent) {
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* tree = new QTableView(parent);
    tree->setAccessibleName(parent->accessibleName());
    tree->setModel(new display_table_model(tree));
    tree->verticalHeader()->hide();
    // Rows one line of text high, as in a plain list, and never resized row by row.
    tree->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tree->verticalHeader()->setDefaultSectionSize(tree->fontMetrics().height() + 8);
    tree->setSortingEnabled(false);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setWordWrap(false);
    tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* header = tree->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultSectionSize(150);
    header->setDefaultAlignment(Qt::AlignCenter);
    connect(header, &QHeaderView::sectionClicked, this, [this, tree](int col) {
        const std::vector<bool>& next = next_reverse_[tree];
        bool reverse = col >= 0 && static_cast<std::size_t>(col) < next.size() && next[col];
        _treeview_sort_column(tree, col, reverse);
    });

    new view_keyboard(tree, [this, tree](int col, bool reverse) { _treeview_sort_column(tree, col, reverse); });

    grid->addWidget(tree, 0, 0);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    return tree;
}

display_table_model* App::model_of(QTableView* tree) const {
    return static_cast<display_table_model*>(tree->model());
}

void App::_populate_tree(QTableView* tree, report_table df) {
    if (df.row_count() > view_row_limit) df = view_slice(df, view_row_limit);
    const std::size_t columns = df.column_count();
    model_of(tree)->set_table(std::move(df));
    next_reverse_[tree].assign(columns, false);
    for (int c = 0; c < static_cast<int>(columns); ++c) tree->horizontalHeader()->resizeSection(c, 150);
}

void App::_treeview_sort_column(QTableView* tree, int col, bool reverse) {
    try {
        display_table_model* model = model_of(tree);
        if (col < 0 || col >= model->columnCount())
            throw std::out_of_range("no column " + std::to_string(col) + " in this view");
        std::vector<std::string> number_texts;
        const std::vector<std::string_view> texts = model->column_views(col, number_texts);
        model->apply_order(heading_sort_order(texts, model->row_ids(), reverse));
        next_reverse_[tree].at(static_cast<std::size_t>(col)) = !reverse;
    } catch (const std::exception& e) {
        out_ << "Sort error: " << e.what() << std::endl;
    }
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
    _populate_tree(tree_raw, view_slice(*data, raw_preview_columns(), raw_preview_row_limit));
    filter_raw->set_source(data, column_positions(*data, raw_preview_columns()));
}

}  // namespace vantoro
