// The model behind each table view: display texts of at most a few thousand rows.
#pragma once

#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "ui/logic/display_text.h"

namespace vantoro {

// Rows of display texts under column headings. Each row gets an identifier when it is inserted
// (its insertion position), which heading sorts use to settle ties. Read-only.
class display_table_model : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces headings and rows; identifiers restart at 0 in insertion order.
    void set_table(display_table table);
    // Moves the rows so that the row now at order[k] goes to position k.
    void apply_order(const std::vector<std::size_t>& order);

    const std::vector<std::string>& headings() const { return table_.headings; }
    // The display texts of one column, in the current row order.
    std::vector<std::string> column_texts(int column) const;
    const std::vector<int>& row_ids() const { return ids_; }
    const std::string& text(int row, int column) const { return table_.rows[row][column]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    display_table table_;
    std::vector<int> ids_;
};

}  // namespace vantoro
