#include "ui/tables/table_view.h"

#include <QHeaderView>
#include <QTableView>

#include "ui/widgets/display_table_model.h"

namespace vantoro {

QTableView* make_table_view(QWidget* parent) {
    auto* view = new QTableView(parent);
    view->setAccessibleName(parent->accessibleName());
    view->setModel(new display_table_model(view));
    view->verticalHeader()->hide();
    // Rows one line of text high, as in a plain list, and never resized row by row.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->setSortingEnabled(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setWordWrap(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* header = view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultSectionSize(150);
    header->setDefaultAlignment(Qt::AlignCenter);
    return view;
}

}  // namespace vantoro
