// The Insights tab: its charts and their tables after real loads, its empty states, saving and
// copying a chart, and the data checks with the rows behind them.
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLogValueAxis>
#include <QValueAxis>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <gmock/gmock.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <set>

#include "report_texts.h"
#include "ui/file_names.h"
#include "ui/insights/chart_panel.h"
#include "ui/insights/insights_panel.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using ::testing::HasSubstr;

class insights_tab : public window_test {
protected:
    void load(const std::string& body) {
        app->load_csv_from_path(write_file("report.csv", report_header + body));
        ASSERT_TRUE(dialogs.messages.empty());
        ASSERT_TRUE(app->lbl_info->text().startsWith("Loaded:")) << app->lbl_info->text().toStdString();
    }

    std::vector<chart_panel*> charts() const {
        return {app->insights->periods, app->insights->stores, app->insights->regions};
    }

    // The categories of a chart's bars, left to right.
    static QStringList categories(chart_panel* panel) {
        for (QAbstractAxis* axis : panel->chart_view->chart()->axes(Qt::Horizontal))
            if (auto* bars = qobject_cast<QBarCategoryAxis*>(axis)) return bars->categories();
        return {};
    }

    // The check entry whose title starts with `title`.
    QTreeWidgetItem* check(const QString& title) const {
        QTreeWidget* tree = app->insights->tree_checks;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0).startsWith(title)) return tree->topLevelItem(i);
        ADD_FAILURE() << "no check " << title.toStdString();
        return nullptr;
    }

    // The cells the row pane shows, as "column=value".
    std::vector<std::string> shown_row() const {
        std::vector<std::string> cells;
        QAbstractItemModel* m = app->insights->table_check_row->model();
        for (int r = 0; r < m->rowCount(); ++r)
            cells.push_back((m->index(r, 0).data().toString() + "=" + m->index(r, 1).data().toString()).toStdString());
        return cells;
    }
};

TEST_F(insights_tab, stands_before_about_me_and_waits_for_a_report) {
    EXPECT_EQ(app->tab_control->indexOf(app->tab_insights) + 1, app->tab_control->indexOf(app->tab_about));
    EXPECT_EQ(app->tab_control->tabText(app->tab_control->indexOf(app->tab_insights)), "Insights");
    QStringList pages;
    for (int i = 0; i < app->insights->tabs->count(); ++i) pages << app->insights->tabs->tabText(i);
    EXPECT_EQ(pages, QStringList({"By sales period", "Stores", "Regions", "Data checks"}));
    for (chart_panel* panel : charts()) {
        EXPECT_EQ(panel->lbl_empty->text(), "Load a report to see its insights.");
        EXPECT_FALSE(panel->btn_save->isEnabled());
        EXPECT_FALSE(panel->btn_copy->isEnabled());
        EXPECT_FALSE(panel->btn_table->isEnabled());
    }
    EXPECT_EQ(app->insights->tree_checks->topLevelItemCount(), 0);
    EXPECT_EQ(app->insights->lbl_check_row->text(), "Load a report to see its data checks.");
}

TEST_F(insights_tab, a_report_of_only_a_header_shows_empty_charts_and_six_empty_checks) {
    load("");
    show_window();
    app->tab_control->setCurrentWidget(app->tab_insights);
    EXPECT_EQ(app->insights->periods->lbl_empty->text(), "No sales periods to chart: no kept row names a sales period.");
    EXPECT_EQ(app->insights->stores->lbl_empty->text(), "No stores to chart: the report has no kept rows.");
    EXPECT_EQ(app->insights->regions->lbl_empty->text(), "No regions to chart: the report has no kept rows.");
    for (chart_panel* panel : charts()) {
        EXPECT_TRUE(panel->lbl_empty->isVisibleTo(panel));  // in place of the chart
        EXPECT_FALSE(panel->btn_save->isEnabled());
        EXPECT_EQ(panel->chart_view->accessibleDescription(), panel->lbl_empty->text());
    }
    QTreeWidget* tree = app->insights->tree_checks;
    ASSERT_EQ(tree->topLevelItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tree->topLevelItem(i)->text(1), "0");
        EXPECT_EQ(tree->topLevelItem(i)->childCount(), 0);
    }
    EXPECT_EQ(app->insights->lbl_check_row->text(), "No row needs a second look.");
}

// The chart's vertical axis on side `side` (left or right) whose title starts with `title`.
QAbstractAxis* axis_titled(chart_panel* panel, const QString& title) {
    for (QAbstractAxis* axis : panel->chart_view->chart()->axes(Qt::Vertical))
        if (axis->titleText().startsWith(title)) return axis;
    return nullptr;
}

TEST_F(insights_tab, rate_axes_stay_above_zero_for_positive_rates_and_turn_logarithmic_for_one_dominant_rate) {
    // Rates between 0.4 and 0.6: a value axis that starts at zero, no "-0.00" below.
    load("A,ID,Stream,100,40,2024-01\nB,ID,Stream,100,50,2024-01\nC,MY,Stream,100,60,2024-02\n");
    show_window();
    app->tab_control->setCurrentWidget(app->tab_insights);
    for (chart_panel* panel : {app->insights->stores, app->insights->regions}) {
        app->insights->tabs->setCurrentWidget(panel);
        auto* rate = qobject_cast<QValueAxis*>(axis_titled(panel, "Royalty per unit"));
        ASSERT_NE(rate, nullptr);
        EXPECT_GE(rate->min(), 0.0);
    }
    app->insights->tabs->setCurrentWidget(app->insights->periods);
    auto* units = qobject_cast<QValueAxis*>(axis_titled(app->insights->periods, "Units"));
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->labelFormat(), "%.0f");

    // One store earns 1,000 times the others per unit: a logarithmic axis shows them all.
    load("A,ID,Stream,1,100,2024-01\nB,ID,Stream,1000,100,2024-01\nC,MY,Stream,1000,200,2024-02\n");
    app->insights->tabs->setCurrentWidget(app->insights->stores);
    auto* log = qobject_cast<QLogValueAxis*>(axis_titled(app->insights->stores, "Royalty per unit"));
    ASSERT_NE(log, nullptr);
    EXPECT_LE(log->min(), 0.09);
    EXPECT_GE(log->max(), 110.0);
    EXPECT_EQ(app->insights->tree_checks->headerItem()->text(1), "Rows / detail");
}

TEST_F(insights_tab, a_one_row_report_charts_one_bar_of_each_kind_with_its_table) {
    load("Store A,ID,Stream,100,5,2024-01\n");
    show_window();
    app->tab_control->setCurrentWidget(app->tab_insights);
    const char* const names[] = {"2024-01", "Store A", "ID"};
    for (std::size_t i = 0; i < 3; ++i) {
        chart_panel* panel = charts()[i];
        SCOPED_TRACE(names[i]);
        app->insights->tabs->setCurrentWidget(panel);
        EXPECT_TRUE(panel->chart_view->isVisible());
        EXPECT_EQ(categories(panel), QStringList{names[i]});
        EXPECT_THAT(panel->chart_view->accessibleDescription().toStdString(), HasSubstr(names[i]));

        // "Show as table" puts the same numbers in a table, and back.
        QTest::mouseClick(panel->btn_table, Qt::LeftButton);
        ASSERT_TRUE(panel->table_view->isVisible());
        QAbstractItemModel* m = panel->table_view->model();
        ASSERT_EQ(m->rowCount(), 1);
        EXPECT_EQ(m->index(0, 0).data().toString(), names[i]);
        EXPECT_EQ(panel->btn_table->text(), "Show as chart");
        QTest::mouseClick(panel->btn_table, Qt::LeftButton);
        EXPECT_TRUE(panel->chart_view->isVisible());
    }
    // The periods chart: royalty 5 and units 100 as bars.
    std::vector<qreal> bars;
    for (QAbstractSeries* series : app->insights->periods->chart_view->chart()->series())
        if (auto* b = qobject_cast<QBarSeries*>(series))
            for (QBarSet* set : b->barSets())
                if (!set->label().isEmpty()) bars.push_back(set->at(0));
    EXPECT_THAT(bars, ::testing::ElementsAre(5, 100));
    QAbstractItemModel* periods = app->insights->periods->table_view->model();
    EXPECT_EQ(periods->index(0, 3).data().toString(), "0.05");  // royalty per unit

    // One row under each store and region: the rate rests on fewer than 5 rows.
    QTreeWidgetItem* few = check("Rates resting on fewer than 5 rows");
    ASSERT_TRUE(few);
    ASSERT_GE(few->childCount(), 1);
    EXPECT_EQ(few->child(0)->text(0), "Line 2");
}

// Charts out of sight are drawn when they come into view: whichever tab was on show during the
// loads, a chart opened afterwards is the last report's, never an earlier one's, and a chart on
// show during a load is redrawn at once.
TEST_F(insights_tab, a_chart_shows_the_last_report_loaded_whenever_it_comes_into_view) {
    show_window();
    load("Store A,ID,Stream,100,5,2024-01\n");
    app->tab_control->setCurrentWidget(app->tab_insights);
    app->insights->tabs->setCurrentWidget(app->insights->stores);
    EXPECT_EQ(categories(app->insights->stores), QStringList{"Store A"});

    // Loaded while the Insights tab is hidden: the stores chart and the regions chart, opened
    // later, show the second report.
    app->tab_control->setCurrentWidget(app->tab_summary);
    load("Store B,MY,Stream,100,5,2024-02\n");
    app->tab_control->setCurrentWidget(app->tab_insights);
    EXPECT_EQ(categories(app->insights->stores), QStringList{"Store B"});
    app->insights->tabs->setCurrentWidget(app->insights->regions);
    EXPECT_EQ(categories(app->insights->regions), QStringList{"MY"});

    // Loaded while the regions chart is on show: drawn for the third report at once.
    load("Store C,SG,Stream,100,5,2024-03\n");
    EXPECT_EQ(categories(app->insights->regions), QStringList{"SG"});
    app->insights->tabs->setCurrentWidget(app->insights->periods);
    EXPECT_EQ(categories(app->insights->periods), QStringList{"2024-03"});
}

TEST_F(insights_tab, a_data_check_line_shows_the_kept_row_or_why_a_row_was_dropped) {
    load("Store A,ID,Stream,100,5,2024-01\n"
         "Store B,MY,Download,abc,20,2024-02\n"
         "Store C,MY,Download,0,7,2024-02\n");
    show_window();
    app->tab_control->setCurrentWidget(app->tab_insights);
    app->insights->tabs->setCurrentWidget(app->insights->checks_page);
    QTreeWidget* tree = app->insights->tree_checks;

    // A click on a kept row's line: its cells from the cleaned rows.
    QTreeWidgetItem* zero = check("Royalty on zero units");
    ASSERT_TRUE(zero);
    ASSERT_EQ(zero->text(1), "1");
    ASSERT_EQ(zero->childCount(), 1);
    EXPECT_EQ(zero->child(0)->text(0), "Line 4");
    tree->expandItem(zero);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(zero->child(0)).center());
    EXPECT_THAT(shown_row(), ::testing::IsSupersetOf({"Store Name=Store C", "Units of Sold=0.0",
                                                      "Final Royalty=7.0", "Sales Period=2024-02"}));
    EXPECT_THAT(app->insights->lbl_check_row->text().toStdString(), HasSubstr("Line 4"));

    // Enter on a dropped row's line: the reason, and no cells, for it is not among the kept rows.
    QTreeWidgetItem* dropped = check("Rows dropped");
    ASSERT_TRUE(dropped);
    ASSERT_EQ(dropped->text(1), "1");
    ASSERT_EQ(dropped->childCount(), 1);
    tree->expandItem(dropped);
    tree->setFocus();
    tree->setCurrentItem(dropped->child(0));
    QTest::keyClick(tree, Qt::Key_Return);
    const std::string text = app->insights->lbl_check_row->text().toStdString();
    EXPECT_THAT(text, HasSubstr("Line 3: "));
    EXPECT_THAT(text, HasSubstr(dropped->child(0)->text(1).toStdString()));
    EXPECT_THAT(text, HasSubstr("dropped"));
    EXPECT_TRUE(shown_row().empty());
}

// The colours of an image: a chart drawn in full has many (bars, lines, text), a blank one few.
std::size_t colour_count(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST_F(insights_tab, a_chart_saves_as_png_svg_and_pdf_and_copies_as_an_image) {
    load("Store A,ID,Stream,100,5,2024-01\n"
         "Store B,MY,Download,50,20,2024-02\n"
         "Store C,SG,Stream,10,1,2024-03\n");
    chart_panel* panel = app->insights->stores;
    const QString base = QDir(folder.path()).filePath("stores");
    write_file("stores.png", "an older file, replaced");
    dialogs.save_answers = {base + ".png", base + ".svg", base + ".pdf"};
    for (const char* format : {"png", "svg", "pdf"})
        panel->save_menu->findChild<QAction*>(QString("stores_save_") + format)->trigger();
    ASSERT_EQ(dialogs.save_suffixes, std::vector<QString>({"png", "svg", "pdf"}));
    EXPECT_TRUE(dialogs.messages.empty());

    const QImage png(base + ".png");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(1200, 700));
    EXPECT_GT(colour_count(png), 20u);

    QFile svg(base + ".svg");
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QStringList elements;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement) elements << xml.name().toString();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_FALSE(elements.isEmpty());
    EXPECT_EQ(elements.front(), "svg");
    EXPECT_TRUE(elements.contains("title") && elements.contains("desc"));
    EXPECT_GT(elements.size(), 50);  // the chart's shapes and texts, not an empty page

    QFile pdf(base + ".pdf");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 5000);

    // Nothing else is left in the folder: each file was written beside its name and renamed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"report.csv", "stores.pdf", "stores.png", "stores.svg"}));

    // A name that is not UTF-8 keeps its bytes.
    const std::string latin1_name = folder.path().toStdString() + "/caf\xE9.png";
    EXPECT_TRUE(panel->save(path_from_bytes(latin1_name), chart_format::png).isEmpty());
    EXPECT_TRUE(std::filesystem::is_regular_file(latin1_name));

    QTest::mouseClick(panel->btn_copy, Qt::LeftButton);
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(1200, 700));
    EXPECT_GT(colour_count(copied), 20u);
}

TEST_F(insights_tab, a_chart_that_cannot_be_saved_says_why_and_a_cancelled_dialog_saves_nothing) {
    load("Store A,ID,Stream,100,5,2024-01\n");
    chart_panel* panel = app->insights->periods;
    dialogs.save_answers = {std::nullopt, QDir(folder.path()).filePath("no/such/folder/periods.png")};
    panel->save_with_dialog(chart_format::png);
    EXPECT_TRUE(dialogs.messages.empty());
    panel->save_with_dialog(chart_format::png);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, severity::error);
    EXPECT_EQ(dialogs.messages[0].title, "Error saving chart");
    EXPECT_FALSE(dialogs.messages[0].text.isEmpty());
}

// A chart is saved by the workbook export's rules: a named pipe, a device, a socket or a folder
// at the path is refused with what is there named, and stays; a replaced file keeps its mode; the
// user's own link stays a link to the replaced file.
TEST_F(insights_tab, a_chart_replaces_only_a_regular_file_and_keeps_its_mode) {
    load("Store A,ID,Stream,100,5,2024-01\n");
    chart_panel* panel = app->insights->stores;
    namespace fs = std::filesystem;
    const std::string base = folder.path().toStdString() + "/";
    struct kind {
        const char* name;
        std::function<bool(const std::string&)> make;
        fs::file_type type;
        const char* reason;
    };
    const std::vector<kind> kinds = {
        {"pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, fs::file_type::fifo,
         "the path names a named pipe (FIFO), not a regular file"},
        // The same device as /dev/null; creating one needs root.
        {"device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         fs::file_type::character, "the path names a device, not a regular file"},
        {"socket",
         [](const std::string& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (fd < 0 || p.size() >= sizeof address.sun_path) return false;
             p.copy(address.sun_path, p.size());
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         fs::file_type::socket, "the path names a socket, not a regular file"},
        {"folder", [](const std::string& p) { return fs::create_directory(p); }, fs::file_type::directory,
         "the path names a folder, not a file"},
    };
    for (const kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string path = base + k.name + ".png";
        if (!k.make(path)) {
            std::cout << "  skipped the " << k.name << " case: cannot create one here (needs root)\n";
            continue;
        }
        EXPECT_THAT(panel->save(path_from_bytes(path), chart_format::png).toStdString(), HasSubstr(k.reason));
        EXPECT_EQ(fs::symlink_status(path).type(), k.type);
    }
    // The window shows the failure as before, with the path.
    dialogs.save_answers = {path_from_bytes(base + "pipe.png")};
    panel->save_with_dialog(chart_format::png);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Error saving chart");
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), HasSubstr(base + "pipe.png"));
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), HasSubstr("named pipe"));

    const std::string private_file = write_file("private.png", "old");
    ASSERT_EQ(::chmod(private_file.c_str(), 0600), 0);
    fs::create_symlink("private.png", base + "link.png");
    EXPECT_TRUE(panel->save(path_from_bytes(base + "link.png"), chart_format::png).isEmpty());
    EXPECT_TRUE(fs::is_symlink(base + "link.png"));
    EXPECT_EQ(fs::status(private_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(QImage(QString::fromStdString(private_file)).size(), QSize(1200, 700));
}

}  // namespace
}  // namespace vantoro::testing
