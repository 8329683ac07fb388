// The table model: cells stay in the report table's own form and become display texts, and then
// QStrings, only for the cells the view asks for.
#include "ui/widgets/display_table_model.h"

#include <numeric>
#include <stdexcept>

#include "ui/widgets/cell_roles.h"
#include "ui/logic/display_text.h"
#include "ui/widgets/shortened_text.h"

namespace vantoro {

namespace {

// The number of characters (code points) of the UTF-8 text `text`.
std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

QString grouped(std::size_t n) {
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QChar(','));
    return digits;
}

}  // namespace

void display_table_model::set_table(report_table table) {
    beginResetModel();
    table_ = std::move(table);
    ids_.resize(table_.row_count());
    std::iota(ids_.begin(), ids_.end(), 0);
    endResetModel();
}

void display_table_model::apply_order(const std::vector<std::size_t>& order) {
    if (order.size() != ids_.size())
        throw std::invalid_argument("row order of " + std::to_string(order.size()) + " rows for a view of " +
                                    std::to_string(ids_.size()));
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    std::vector<int> new_position(order.size());
    std::vector<int> ids(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        ids[k] = ids_[order[k]];
        new_position[order[k]] = static_cast<int>(k);
    }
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
    const auto& col = table_.columns.at(static_cast<std::size_t>(column));
    std::vector<std::string> texts;
    texts.reserve(ids_.size());
    for (int row : ids_) texts.push_back(display_text(col, static_cast<std::size_t>(row)));
    return texts;
}

std::vector<std::string_view> display_table_model::column_views(int column,
                                                                std::vector<std::string>& number_texts) const {
    const auto& col = table_.columns.at(static_cast<std::size_t>(column));
    std::vector<std::string_view> views;
    views.reserve(ids_.size());
    if (col.is_number()) {
        number_texts = column_texts(column);
        views.assign(number_texts.begin(), number_texts.end());
        return views;
    }
    for (int row : ids_) views.push_back(col.text_if_present(static_cast<std::size_t>(row)).value_or(std::string_view()));
    return views;
}

std::string display_table_model::text(int row, int column) const {
    return display_text(table_.columns.at(static_cast<std::size_t>(column)), static_cast<std::size_t>(ids_.at(row)));
}

int display_table_model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int display_table_model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.column_count());
}

QVariant display_table_model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const column& col = table_.columns[static_cast<std::size_t>(index.column())];
    const auto row = static_cast<std::size_t>(ids_[index.row()]);
    switch (role) {
        case Qt::TextAlignmentRole:
            // Numbers line up on their last digit, as spreadsheets show them.
            if (col.is_number()) return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return {};
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
        case whole_text_role: break;
        default: return {};
    }
    // A text cell is read in place; a number's text is short.
    std::string number_text;
    std::string_view text;
    if (col.is_number())
        text = number_text = display_number(col.number(row));
    else if (!col.is_missing(row))
        text = col.text(row);
    // Copies and screen readers take the whole text.
    if (role == whole_text_role || role == Qt::AccessibleTextRole)
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The tooltip repeats the text, so a text cut short by its column or by the shown limit can
    // be read (up to a larger bound), and says how long the text is when the cell shows it cut.
    if (role == Qt::ToolTipRole) {
        if (text.empty()) return {};
        QString tip = shortened_text(text, tooltip_text_limit);
        const std::size_t characters = character_count(text);
        if (characters > shown_text_limit) tip += QString(" (%1 characters)").arg(grouped(characters));
        return tip;
    }
    return shortened_text(text, shown_text_limit);
}

QVariant display_table_model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    return shortened_text(table_.names[static_cast<std::size_t>(section)], shown_text_limit);
}

}  // namespace vantoro
