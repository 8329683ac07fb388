#include "ui/insights/text_table_model.h"

namespace vantoro {

void text_table_model::set_table(std::shared_ptr<const text_table> table) {
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
}

int text_table_model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !table_ ? 0 : static_cast<int>(table_->rows.size());
}

int text_table_model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !table_ ? 0 : static_cast<int>(table_->headings.size());
}

QVariant text_table_model::data(const QModelIndex& index, int role) const {
    if (!table_ || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const auto& row = table_->rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            return column < row.size() ? QString::fromStdString(row[column]) : QString();
        case Qt::TextAlignmentRole:
            if (numbers_after_first && column > 0)
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return {};
        default: return {};
    }
}

QVariant text_table_model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!table_ || orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    return QString::fromStdString(table_->headings[static_cast<std::size_t>(section)]);
}

}  // namespace vantoro
