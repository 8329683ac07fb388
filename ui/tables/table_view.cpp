#include "ui/tables/table_view.h"

#include <QEvent>
#include <QHelpEvent>
#include <QHeaderView>
#include <QTableView>
#include <QToolTip>

#include "ui/widgets/display_table_model.h"

namespace vantoro {

namespace {

// Shows a cell's tooltip as wrapped text: a long cell's text would otherwise run off the screen on
// one line. The model's tooltip stays plain text; only its showing is rich text, escaped.
class wrapped_tooltips : public QObject {
public:
    explicit wrapped_tooltips(QTableView* view) : QObject(view), view_(view), viewport_(view->viewport()) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the type is looked at first: the viewport also sends events while it and its view
        // are being destroyed, when the view must not be called.
        if (event->type() != QEvent::ToolTip || watched != viewport_) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_->indexAt(help->pos());
        const QString tip = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), wrapped_tooltip(tip), view_->viewport(), view_->visualRect(index));
        return true;
    }

private:
    QTableView* view_;
    QObject* viewport_;
};

}  // namespace

QString wrapped_tooltip(const QString& text) {
    return "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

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
    view->viewport()->installEventFilter(new wrapped_tooltips(view));
    return view;
}

}  // namespace vantoro
