// The window as it opens: title, size, top bar, tabs, accessible names and drop targets.
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <gmock/gmock.h>

#include "ui/widgets/file_drop_label.h"
#include "visible_text.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using window = window_test;

// Parts that Qt builds inside its own widgets (a table's corner button, a tab bar's scroll
// buttons) are named through their owners.
bool built_by_qt(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTabBar*>(p) ||
            qobject_cast<const QComboBox*>(p))
            return true;
    return false;
}

TEST_F(window, opens_with_its_title_size_top_bar_and_eight_tabs) {
    EXPECT_EQ(root.windowTitle(), "Vantoro");
    // 1200 × 720, or less on a smaller screen.
    const QSize room = root.screen()->availableGeometry().size();
    EXPECT_EQ(root.size(), QSize(std::min(1200, room.width()), std::min(720, room.height())));
    EXPECT_EQ(visible_text(app->btn_load->text()), "\U0001F4C2 Load CSV");
    EXPECT_EQ(app->lbl_info->text(), "No file loaded");
    EXPECT_EQ(visible_text(app->btn_export->text()), "\U0001F4BE Export Excel");
    EXPECT_EQ(visible_text(app->btn_calculate->text()), "Hitung");
    EXPECT_FALSE(app->btn_export->isEnabled());
    EXPECT_EQ(app->drop_label->text(), "\u27A1\uFE0F Drop CSV file here");
    EXPECT_EQ(app->lbl_info->palette().color(QPalette::WindowText), QColor(Qt::blue));

    const QStringList titles = {"Store Summary",  "Region Summary", "Raw Preview", "Detail Store",
                                "Calc Simulator", "Statements",     "Insights",    "About Me"};
    QWidget* pages[] = {app->tab_summary,   app->tab_region,     app->tab_raw,      app->tab_detail_ext,
                        app->tab_simulator, app->tab_statements, app->tab_insights, app->tab_about};
    ASSERT_EQ(app->tab_control->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(app->tab_control->tabText(i), titles[i]);
        EXPECT_EQ(app->tab_control->widget(i), pages[i]);
    }
    EXPECT_FALSE(app->result.has_value());
    EXPECT_EQ(app->data, nullptr);
    for (QTableView* tree : {app->tree_summary, app->tree_region, app->tree_raw, app->tree_detail_ext}) {
        EXPECT_EQ(tree->model()->columnCount(), 0);
        EXPECT_EQ(tree->model()->rowCount(), 0);
    }
}

// What a screen reader reads as the widget's name.
QString screen_reader_name(QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

// Every interactive widget and label has an object name and a name a screen reader reads; for
// buttons and labels that name is (part of) the text they show, never a word that hides it.
TEST_F(window, every_interactive_widget_and_label_has_an_accessible_and_an_object_name) {
    int checked = 0;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        bool interactive = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QLineEdit*>(w) || qobject_cast<QTableView*>(w) ||
                           qobject_cast<QTabWidget*>(w) || qobject_cast<QLabel*>(w);
        if (!interactive || built_by_qt(w)) continue;
        // A label that shows nothing has nothing to read (the Delimiter list's note before a load).
        if (auto* label = qobject_cast<QLabel*>(w); label && label->text().isEmpty()) continue;
        SCOPED_TRACE(w->metaObject()->className() + std::string(" ") + w->objectName().toStdString());
        EXPECT_FALSE(w->objectName().isEmpty());
        const QString name = screen_reader_name(w);
        EXPECT_FALSE(name.isEmpty());
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(w)) shown = visible_text(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) shown = visible_text(button->text());
        if (!shown.isEmpty()) {
            EXPECT_TRUE(shown.contains(name)) << name.toStdString() << " hides " << shown.toStdString();
        }
        ++checked;
    }
    EXPECT_GE(checked, 20);
    // The member name is the object name.
    EXPECT_EQ(app->sim_units->objectName(), "sim_units");
    EXPECT_EQ(app->tree_detail_ext->objectName(), "tree_detail_ext");
    EXPECT_EQ(app->tab_about->objectName(), "tab_about");
}

TEST_F(window, only_the_drop_label_takes_drops) {
    for (QWidget* w : root.findChildren<QWidget*>()) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_EQ(w->acceptDrops(), w == app->drop_label);
    }
}

TEST(window_without_drag_and_drop, shows_the_drop_label_but_takes_no_drops) {
    DND_AVAILABLE = false;
    FakeDialogs dialogs;
    std::ostringstream out;
    QWidget root;
    App app(&root, dialogs, out);
    EXPECT_FALSE(app.drop_label->isHidden());
    for (QWidget* w : root.findChildren<QWidget*>()) EXPECT_FALSE(w->acceptDrops());
    DND_AVAILABLE = true;
}

}  // namespace
}  // namespace vantoro::testing
