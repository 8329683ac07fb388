// Working the window from the keyboard: shortcuts, mnemonics, tab switching, the About link,
// and copying and sorting in the table views. Every test sends real key events through QTest.
#include <QTableWidget>
#include <QAccessible>
#include <QApplication>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include <gmock/gmock.h>

#include "ui/insights/chart_panel.h"
#include "ui/insights/insights_panel.h"
#include "ui/widgets/link_label.h"
#include "wait_until.h"
#include "ui/statements/statements_tab.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using ::testing::ElementsAre;

// A store summary whose columns sort differently by name and by units.
report_table three_stores() {
    report_table t;
    t.add_column("Store Name", column::from_texts({std::string("Beta"), std::string("alpha"), std::string("Gamma")}));
    t.add_column("Total_Units", column::numbers({20, 3, 100}));
    t.add_column("Total_Royalty", column::numbers({1, 2, 3}));
    t.add_column("Avg_Royalty_Per_Play", column::numbers({0.05, 0.5, 0.03}));
    t.add_column("Est_Low", column::numbers({0.045, 0.45, 0.027}));
    t.add_column("Est_High", column::numbers({0.055, 0.55, 0.033}));
    t.add_column("Sales Period", column::from_texts({std::string("2024-01"), std::string("2024-01"), std::string("2024-02")}));
    return t;
}

class keyboard : public window_test {
protected:
    // Shows the window and makes it the active one, as the user's window would be.
    void activate() {
        show_window();
        root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    }

    // Loads three stores into the store summary and puts the keyboard focus on cell (row, col).
    void show_three_stores(int row = 0, int col = 0) {
        result_bundle b = bundle_with_detail(detail_table({"S"}, {"A"}, {"X"}, {1.0}));
        b.store_summary = three_stores();
        app->result = std::move(b);
        app->show_summary();
        app->tab_control->setCurrentWidget(app->tab_summary);
        app->tree_summary->setFocus();
        app->tree_summary->setCurrentIndex(app->tree_summary->model()->index(row, col));
    }

    // The menu a key or a right click opened, if one is open.
    static QMenu* open_menu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    static QStringList action_texts(QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        return texts;
    }
};

TEST_F(keyboard, shortcuts_and_mnemonics_load_and_export_from_anywhere_in_the_window) {
    activate();
    app->tab_control->setCurrentWidget(app->tab_simulator);
    app->sim_units->setFocus();  // the focus sits in a text field on another tab
    struct key_case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::size_t opens, saves;  // open and save dialogs asked for after the key
    };
    // Before a load the export button is disabled: its keys ask for no save dialog (a dialog asked
    // for without an answer would fail the test).
    const key_case before_load[] = {
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, 1, 0}, {"Alt+L", Qt::Key_L, Qt::AltModifier, 2, 0},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, 2, 0},  {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, 2, 0},
    };
    dialogs.open_answers = {std::nullopt, std::nullopt};
    for (const auto& c : before_load) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(app->sim_units, c.key, c.mods);
        // A mnemonic presses its button with a short animated click.
        EXPECT_TRUE(wait_until([&] { return dialogs.open_filters.size() == c.opens; }));
        QTest::qWait(150);  // no late second dialog
        EXPECT_EQ(dialogs.open_filters.size(), c.opens);
        EXPECT_EQ(dialogs.save_suffixes.size(), c.saves);
    }
    EXPECT_EQ(dialogs.open_filters.back(), "Statements (*.csv *.tsv *.txt *.xlsx *.xlsm *.ods *.xls);;CSV (*.csv);;Workbooks (*.xlsx *.xlsm *.ods *.xls)");
    EXPECT_TRUE(app->sim_units->text().isEmpty());  // the keys typed nothing into the field

    app->result = bundle_with_detail(detail_table({"S"}, {"A"}, {"X"}, {1.0}));
    app->btn_export->setEnabled(true);
    const key_case after_load[] = {
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, 2, 1},
        {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, 2, 2},
        {"Alt+E", Qt::Key_E, Qt::AltModifier, 2, 3},
    };
    dialogs.save_answers = {std::nullopt, std::nullopt, std::nullopt};
    for (const auto& c : after_load) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(app->tree_summary, c.key, c.mods);
        EXPECT_TRUE(wait_until([&] { return dialogs.save_suffixes.size() == c.saves; }));
        EXPECT_EQ(dialogs.open_filters.size(), c.opens);
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(keyboard, alt_h_presses_hitung_on_the_calculator_tab) {
    activate();
    app->tab_control->setCurrentWidget(app->tab_simulator);
    app->sim_units->setFocus();
    QTest::keyClick(app->sim_units, Qt::Key_H, Qt::AltModifier);
    // Nothing typed in "Total Unit": the calculation ran and failed as a press of the button does.
    ASSERT_TRUE(wait_until([&] { return !dialogs.messages.empty(); }));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Error");
}

TEST_F(keyboard, ctrl_tab_and_ctrl_page_keys_walk_the_tabs_from_any_widget_and_wrap_around) {
    activate();
    struct step {
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int tab;  // the current tab after the key
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrl_shift = Qt::ControlModifier | Qt::ShiftModifier;
    app->tab_control->setCurrentIndex(0);
    const step steps[] = {
        {app->btn_load, Qt::Key_Tab, ctrl, 1},
        {app->tree_region, Qt::Key_PageDown, ctrl, 2},
        {app->tree_raw, Qt::Key_Tab, ctrl, 3},
        {app->tree_detail_ext, Qt::Key_Tab, ctrl, 4},
        {app->sim_units, Qt::Key_PageDown, ctrl, 5},
        {app->statements->list, Qt::Key_Tab, ctrl, 6},  // the statements list does not take it
        {app->insights->tabs, Qt::Key_Tab, ctrl, 7},  // the Insights tab's own tabs do not take it
        {app->lbl_about_link, Qt::Key_Tab, ctrl, 0},  // past the last tab to the first
        {app->tree_summary, Qt::Key_Backtab, ctrl_shift, 7},  // Ctrl+Shift+Tab, as the keyboard sends it
        {app->lbl_about_link, Qt::Key_PageUp, ctrl, 6},
        {app->insights->periods->chart_view, Qt::Key_Tab, ctrl_shift, 5},
        {app->sim_store, Qt::Key_Tab, ctrl_shift, 4},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key | s.mods).toString().toStdString() + " from " +
                     s.focus->objectName().toStdString());
        s.focus->setFocus();
        QTest::keyClick(s.focus, s.key, s.mods);
        EXPECT_EQ(app->tab_control->currentIndex(), s.tab);
    }
}

TEST_F(keyboard, ctrl_q_closes_the_window) {
    activate();
    QTest::keyClick(app->btn_load, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(root.isVisible());
}

TEST_F(keyboard, the_about_link_takes_the_focus_with_tab_shows_it_and_opens_with_enter_or_space) {
    activate();
    app->tab_control->setCurrentWidget(app->tab_about);
    app->btn_load->setFocus();
    for (int presses = 0; presses < 10 && QApplication::focusWidget() != app->lbl_about_link; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), app->lbl_about_link);

    // The focus is visible: the link is drawn differently with and without it.
    const QImage focused = app->lbl_about_link->grab().toImage();
    app->btn_load->setFocus(Qt::TabFocusReason);
    const QImage unfocused = app->lbl_about_link->grab().toImage();
    EXPECT_NE(focused, unfocused);

    app->lbl_about_link->setFocus(Qt::TabFocusReason);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(app->lbl_about_link, key);
    QTest::keyClick(app->lbl_about_link, Qt::Key_A);  // other keys do nothing
    ASSERT_EQ(dialogs.opened_urls.size(), 3u);
    for (const QUrl& url : dialogs.opened_urls) EXPECT_EQ(url, QUrl("https://" + app->lbl_about_link->text()));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(keyboard, ctrl_c_copies_the_selected_rows_as_tab_separated_text_in_view_order) {
    activate();
    show_three_stores();
    QTableView* tree = app->tree_summary;
    QAbstractItemModel* m = tree->model();
    tree->selectionModel()->select(m->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->selectionModel()->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Beta\t20.0\t1.0\t0.05\t0.045\t0.055\t2024-01\n"
              "Gamma\t100.0\t3.0\t0.03\t0.027\t0.033\t2024-02");

    // After a sort by units, descending, the same rows come in their new order.
    app->_treeview_sort_column(tree, 1, true);
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Gamma\t100.0\t3.0\t0.03\t0.027\t0.033\t2024-02\n"
              "Beta\t20.0\t1.0\t0.05\t0.045\t0.055\t2024-01");

    // Rows picked from the keyboard: Down to the second row, Shift+Down to take the third too.
    tree->setCurrentIndex(m->index(0, 0));
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Beta\t20.0\t1.0\t0.05\t0.045\t0.055\t2024-01\n"
              "alpha\t3.0\t2.0\t0.5\t0.45\t0.55\t2024-01");
}

TEST_F(keyboard, alt_up_and_alt_down_sort_by_the_focused_cells_column_as_a_heading_click_does) {
    activate();
    show_three_stores(0, 1);  // a cell of "Total_Units"
    QTableView* tree = app->tree_summary;
    QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
    EXPECT_THAT(column_of(tree, 1), ElementsAre("100.0", "20.0", "3.0"));
    QTest::keyClick(tree, Qt::Key_Up, Qt::AltModifier);
    EXPECT_THAT(column_of(tree, 1), ElementsAre("3.0", "20.0", "100.0"));
    // The heading keeps one direction state for clicks and keys: after an ascending sort, the
    // next click on it sorts descending.
    click_heading(tree, 1);
    EXPECT_THAT(column_of(tree, 1), ElementsAre("100.0", "20.0", "3.0"));

    // Another column, by text, lower-cased: alpha, Beta, Gamma.
    tree->setCurrentIndex(tree->model()->index(0, 0));
    QTest::keyClick(tree, Qt::Key_Up, Qt::AltModifier);
    EXPECT_THAT(column_of(tree, 0), ElementsAre("alpha", "Beta", "Gamma"));
    EXPECT_TRUE(out.str().empty());  // no "Sort error:"
}

TEST_F(keyboard, the_menu_key_and_shift_f10_open_a_sort_menu_for_the_focused_column) {
    activate();
    show_three_stores(0, 1);
    QTableView* tree = app->tree_summary;
    struct menu_case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int downs;  // Down presses before Return: 0 = "Sort ascending", 1 = "Sort descending"
        std::vector<std::string> units;
    };
    const menu_case cases[] = {
        {"Menu key, sort descending", Qt::Key_Menu, Qt::NoModifier, 1, {"100.0", "20.0", "3.0"}},
        {"Shift+F10, sort ascending", Qt::Key_F10, Qt::ShiftModifier, 0, {"3.0", "20.0", "100.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(tree, c.key, c.mods);
        QMenu* menu = open_menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(action_texts(menu), QStringList({"Sort ascending", "Sort descending", "Copy"}));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name), "Total_Units");
        QTest::keyClick(menu, Qt::Key_Down);  // the first item
        for (int i = 0; i < c.downs; ++i) QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        EXPECT_EQ(open_menu(), nullptr);
        EXPECT_EQ(column_of(tree, 1), c.units);
    }
}

TEST_F(keyboard, a_right_click_on_a_heading_opens_the_same_menu_for_that_column) {
    activate();
    show_three_stores(0, 1);
    QTableView* tree = app->tree_summary;
    QHeaderView* header = tree->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(0) + 10, header->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &event);
    QMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    menu->actions().at(1)->trigger();  // "Sort descending" of "Store Name"
    menu->close();
    EXPECT_THAT(column_of(tree, 0), ElementsAre("Gamma", "Beta", "alpha"));
}

TEST_F(keyboard, an_empty_view_offers_no_sort_and_copies_nothing) {
    activate();
    app->tab_control->setCurrentWidget(app->tab_region);
    QTableView* tree = app->tree_region;
    tree->setFocus();
    QApplication::clipboard()->setText("before");
    QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    QTest::keyClick(tree, Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(tree, Qt::Key_Menu);
    QMenu* menu = open_menu();
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) {
        SCOPED_TRACE(a->text().toStdString());
        EXPECT_TRUE(a->isSeparator() || !a->isEnabled());
    }
    menu->close();
    EXPECT_TRUE(out.str().empty());
}

}  // namespace
}  // namespace vantoro::testing
