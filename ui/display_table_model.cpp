// The table model: texts are stored as UTF-8 (what the sort works on) and turned into QString
// only for the cells the view asks for.
#include "ui/display_table_model.h"

#include <numeric>
#include <stdexcept>

namespace vantoro {

void display_table_model::set_table(display_table table) {
    beginResetModel();
    table_ = std::move(table);
    ids_.resize(table_.rows.size());
    std::iota(ids_.begin(), ids_.end(), 0);
    endResetModel();
}

void display_table_model::apply_order(const std::vector<std::size_t>& order) {
    if (order.size() != table_.rows.size())
        throw std::invalid_argument("row order of " + std::to_string(order.size()) + " rows for a view of " +
                                    std::to_string(table_.rows.size()));
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    std::vector<int> new_position(order.size());
    std::vector<std::vector<std::string>> rows(order.size());
    std::vector<int> ids(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        rows[k] = std::move(table_.rows[order[k]]);
        ids[k] = ids_[order[k]];
        new_position[order[k]] = static_cast<int>(k);
    }
    table_.rows = std::move(rows);
    ids_ = std::move(ids);

    // Selections and the current cell follow their rows.
    const QModelIndexList old_indexes = persistentIndexList();
    QModelIndexList new_indexes;
    new_indexes.reserve(old_indexes.size());
    for (const QModelIndex& i : old_indexes) new_indexes.append(index(new_position[i.row()], i.column()));
    changePersistentIndexList(old_indexes, new_indexes);

    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::vector<std::string> display_table_model::column_texts(int column) const {
    std::vector<std::string> texts;
    texts.reserve(table_.rows.size());
    for (const auto& row : table_.rows) texts.push_back(row.at(static_cast<std::size_t>(column)));
    return texts;
}

int display_table_model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int display_table_model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.headings.size());
}

QVariant display_table_model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    // The tooltip repeats the text, so a text cut short by its 150-pixel column can be read whole.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole) return {};
    const std::string& text = table_.rows[index.row()][index.column()];
    if (role == Qt::ToolTipRole && text.empty()) return {};
    return QString::fromStdString(text);
}

QVariant display_table_model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    return QString::fromStdString(table_.headings[section]);
}

}  // namespace vantoro
