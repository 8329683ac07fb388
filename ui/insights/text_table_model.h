// A read-only table model over a table of shown texts (a chart's "Show as table" alternative, a
// row's cells).
#pragma once

#include <QAbstractTableModel>

#include <memory>

#include "ui/logic/insight_charts.h"

namespace vantoro {

class text_table_model : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `table`; numbers' columns (every column but the first) line up on the right.
    void set_table(std::shared_ptr<const text_table> table);
    const text_table* table() const { return table_.get(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Whether the columns after the first are numbers, aligned right (the default).
    bool numbers_after_first = true;

private:
    std::shared_ptr<const text_table> table_;
};

}  // namespace vantoro
