#include "ui/tables/row_filter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <numeric>

#include "ui/widgets/accessible_label.h"

namespace vantoro {

row_filter::row_filter(const QString& name, std::size_t shown_limit, fill_function fill, QWidget* parent)
    : QWidget(parent), shown_limit_(shown_limit), fill_(std::move(fill)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 4);

    field = new QLineEdit(this);
    field->setPlaceholderText("Filter rows (Ctrl+F)");
    field->setAccessibleName("Filter " + name);
    field->setAccessibleDescription("Shows only the rows whose texts contain what is typed; Escape clears it.");
    field->setMaximumWidth(360);
    field->setAcceptDrops(false);  // only the drop label takes drops
    field->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, [this] { apply(); });

    lbl_count = new QLabel(this);
    make_content_label(lbl_count, "Rows of " + name);

    row->addWidget(field, 1);
    row->addSpacing(8);
    row->addWidget(lbl_count);
    row->addStretch(1);
    show_count(false, 0);
}

void row_filter::set_source(const report_table* table, std::optional<std::vector<std::size_t>> columns,
                            std::optional<row_search_index> index) {
    table_ = table;
    if (columns) {
        columns_ = std::move(*columns);
    } else {
        columns_.resize(table ? table->column_count() : 0);
        std::iota(columns_.begin(), columns_.end(), std::size_t{0});
    }
    index_ = std::move(index);
    field->blockSignals(true);
    field->clear();
    field->blockSignals(false);
    show_count(false, table ? table->row_count() : 0);
}

void row_filter::clear_source() { set_source(nullptr, std::vector<std::size_t>()); }

void row_filter::apply() {
    if (!table_) {
        show_count(false, 0);
        return;
    }
    const std::string typed = field->text().toStdString();
    if (typed.empty()) {
        std::vector<std::size_t> first(std::min(shown_limit_, table_->row_count()));
        std::iota(first.begin(), first.end(), std::size_t{0});
        fill_(table_rows(*table_, columns_, first));
        show_count(false, table_->row_count());
        return;
    }
    if (!index_) index_ = row_search_index::build(*table_, columns_);
    const filter_result found = index_->find(typed, shown_limit_);
    fill_(table_rows(*table_, columns_, found.rows));
    show_count(true, found.matches);
}

void row_filter::clear() { field->clear(); }

void row_filter::focus_field() {
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void row_filter::show_count(bool filtering, std::size_t matches) {
    const std::size_t total = table_ ? table_->row_count() : 0;
    lbl_count->setText(QString::fromStdString(filter_count_text(filtering, matches, total, shown_limit_)));
}

bool row_filter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !field->text().isEmpty()) {
        field->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vantoro
