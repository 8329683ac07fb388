// The table model: fills, reorders, keeps selections with their rows, and makes each cell's text
// only when asked, cut to a readable length.
#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTableView>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "ui/widgets/cell_roles.h"
#include "ui/widgets/display_table_model.h"
#include "ui/logic/view_slice.h"

namespace vantoro {
namespace {

using ::testing::ElementsAre;

report_table three_rows() {
    report_table t;
    t.add_column("Name", column::from_texts({std::string("b"), std::string("a"), std::string("c")}));
    t.add_column("Value", column::numbers({2.0, 1.0, 3.0}));
    return t;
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
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "3.0");
    EXPECT_EQ(model.data(model.index(2, 1), Qt::ToolTipRole).toString(), "3.0");  // whole text of a cut cell
    EXPECT_THAT(model.row_ids(), ElementsAre(0, 1, 2));

    model.apply_order({1, 0, 2});
    EXPECT_THAT(model.column_texts(0), ElementsAre("a", "b", "c"));
    EXPECT_THAT(model.column_texts(1), ElementsAre("1.0", "2.0", "3.0"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "1.0");  // cells move with their rows
    EXPECT_THAT(model.row_ids(), ElementsAre(1, 0, 2));           // so do identifiers

    report_table only;
    only.add_column("Only", column::from_texts({}));
    model.set_table(std::move(only));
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

// Each length around the limits, in characters of one, two, three and four UTF-8 bytes: a
// shown text never passes 1,000 characters, a tooltip never 10,000, and a cut one ends in "…"
// after the text's own first characters; the tooltip of a cut cell says how long its text is.
// Copies and screen readers get the whole text, however long.
TEST(display_table_model, long_texts_are_cut_only_where_painted_and_whole_for_copies_and_screen_readers) {
    const std::size_t shown = display_table_model::shown_text_limit;
    const std::size_t tip = display_table_model::tooltip_text_limit;
    const std::string characters[] = {"x", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x8E\xB5"};  // x é 日 🎵
    for (const std::string& ch : characters) {
        for (std::size_t length : {shown - 1, shown, shown + 1, tip, tip + 1, 3 * tip}) {
            SCOPED_TRACE(ch + " x " + std::to_string(length));
            std::string text;
            for (std::size_t i = 0; i < length; ++i) text += ch;
            report_table t;
            t.add_column("Sales Period", column::from_texts({text}));
            display_table_model model;
            model.set_table(std::move(t));

            const QString one = QString::fromStdString(ch);
            auto expected = [&](std::size_t limit) {
                if (length <= limit) return one.repeated(static_cast<qsizetype>(length));
                return one.repeated(static_cast<qsizetype>(limit - 1)) + QChar(0x2026);
            };
            const QString whole = one.repeated(static_cast<qsizetype>(length));
            const QString length_note =
                length > shown ? QString(" (%1 characters)").arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(length))) : "";
            EXPECT_EQ(model.data(model.index(0, 0)).toString(), expected(shown));
            EXPECT_EQ(model.data(model.index(0, 0), Qt::AccessibleTextRole).toString(), whole);
            EXPECT_EQ(model.data(model.index(0, 0), whole_text_role).toString(), whole);
            EXPECT_EQ(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), expected(tip) + length_note);
            EXPECT_EQ(model.text(0, 0), text);            // the full text stays for sorting
            EXPECT_EQ(model.column_texts(0).front(), text);
        }
    }
}

TEST(display_table_model, number_cells_are_right_aligned_and_text_cells_are_not) {
    report_table t;
    t.add_column("Store Name", column::from_texts({std::string("12"), std::nullopt}));
    t.add_column("Total_Units", column::numbers({1500.0, std::nan("")}));
    display_table_model model;
    model.set_table(std::move(t));
    for (int row : {0, 1}) {
        EXPECT_FALSE(model.data(model.index(row, 0), Qt::TextAlignmentRole).isValid());
        const auto alignment = model.data(model.index(row, 1), Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(alignment, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Missing cells of either kind show nothing and have no tooltip.
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "");
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), "");
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::ToolTipRole).isValid());
}

// A view's slice shares the table's texts: it outlives the table and copies no text.
TEST(view_slice, keeps_the_first_rows_and_shares_the_text_storage) {
    report_table slice;
    {
        report_table t;
        t.add_column("Store Name", column::from_texts({std::string("A"), std::string("B"), std::string("C")}));
        t.add_column("Units of Sold", column::numbers({1, 2, 3}));
        t.add_column("Sales Period", column::from_texts({std::string("p1"), std::nullopt, std::string("p3")}));
        slice = view_slice(t, {"Sales Period", "Store Name"}, 2);
        EXPECT_EQ(slice.columns[0].store(), t.columns[2].store());
        EXPECT_EQ(view_slice(t, 10).row_count(), 3u);
        EXPECT_EQ(view_slice(t, 0).column_count(), 3u);
        EXPECT_THROW(view_slice(t, {"Store Name", "Final Royalty"}, 2), processing_error);
    }
    EXPECT_THAT(slice.names, ElementsAre("Sales Period", "Store Name"));
    ASSERT_EQ(slice.row_count(), 2u);
    EXPECT_EQ(slice.columns[0].text(0), "p1");
    EXPECT_TRUE(slice.columns[0].is_missing(1));
    EXPECT_EQ(slice.columns[1].text(1), "B");
}

}  // namespace
}  // namespace vantoro
