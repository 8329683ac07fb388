// The model behind each table view: a slice of a report table and the order its rows are shown in.
#pragma once

#include <QAbstractTableModel>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "processing/report_table.h"

namespace vantoro {

// Shows the rows of a report table under its column names. The table is held as it is (text
// cells pointing into shared text storage) and a cell's display text is made only when Qt asks
// for it, so a view of 2000 rows of megabyte-long texts costs no more than the table itself.
// Only the painted text (Qt::DisplayRole) is cut to shown_text_limit; copying (whole_text_role,
// ui/widgets/cell_roles.h) and screen readers (Qt::AccessibleTextRole) get the whole text, and the
// tooltip of a cut cell says how long the whole text is.
// Each row's identifier is its position in the table (its insertion position), which heading
// sorts use to settle ties. Read-only.
class display_table_model : public QAbstractTableModel {
    Q_OBJECT

public:
    // A shown text is cut to this many characters (ending in "…"); a tooltip to the larger bound,
    // followed by the whole text's length when the shown text is cut: "… (10,000 characters)".
    static constexpr std::size_t shown_text_limit = 1000;
    static constexpr std::size_t tooltip_text_limit = 10000;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows every row of `table`, in table order; identifiers restart at 0.
    void set_table(report_table table);
    // Moves the rows so that the row now at order[k] goes to position k.
    void apply_order(const std::vector<std::size_t>& order);

    const std::vector<std::string>& headings() const { return table_.names; }
    // The full display texts of one column, in the current row order (what heading sorts read).
    std::vector<std::string> column_texts(int column) const;
    // The same texts as views, without copies: a text cell's view points into the table's text
    // store (rows that show one shared text, such as a store's period list, point at the same
    // characters); number texts are formatted into `number_texts`, which must outlive the views.
    std::vector<std::string_view> column_views(int column, std::vector<std::string>& number_texts) const;
    const std::vector<int>& row_ids() const { return ids_; }
    // The full display text of a cell at a shown position.
    std::string text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    report_table table_;
    std::vector<int> ids_;  // ids_[shown position] = row of table_
};

}  // namespace vantoro
