// The table model: fills, reorders and keeps selections with their rows.
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QTableView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/display_table_model.h"

namespace vantoro {
namespace {

using ::testing::ElementsAre;

display_table three_rows() {
    return {{"Name", "Value"}, {{"b", "2.0"}, {"a", "1.0"}, {"c", "3.0"}}};
}

TEST(display_table_model, fills_and_reorders_under_the_model_tester) {
    display_table_model model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.set_table(three_rows());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Value");
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());  // no row labels
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "c");
    EXPECT_EQ(model.data(model.index(2, 1), Qt::ToolTipRole).toString(), "3.0");  // whole text of a cut cell
    EXPECT_THAT(model.row_ids(), ElementsAre(0, 1, 2));

    model.apply_order({1, 0, 2});
    EXPECT_THAT(model.column_texts(0), ElementsAre("a", "b", "c"));
    EXPECT_THAT(model.row_ids(), ElementsAre(1, 0, 2));  // identifiers travel with their rows

    model.set_table({{"Only"}, {}});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_THROW(model.apply_order({0}), std::invalid_argument);
}

TEST(display_table_model, selection_follows_its_row_through_a_sort) {
    QTableView view;
    auto* model = new display_table_model(&view);
    view.setModel(model);
    model->set_table(three_rows());
    view.selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    model->apply_order({1, 0, 2});  // row "b" moves to position 1
    auto selected = view.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 1);
    EXPECT_EQ(selected.front().data().toString(), "b");
}

}  // namespace
}  // namespace vantoro
