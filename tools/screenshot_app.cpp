// Saves a PNG of each tab of the Vantoro window with a report loaded, then of the Statements and
// Insights tabs with the report cut in two statements, and of the column dialog, for the README.
//   screenshot_app REPORT.csv OUTPUT_FOLDER
// Run it on a display (tools/screenshots starts it under Xvfb). Dialogs are never shown: a
// message the window would show is printed instead, and file dialogs answer "cancelled".
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <iostream>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "processing/report_preview.h"
#include "ui/app.h"
#include "ui/columns/column_choice_dialog.h"
#include "ui/insights/chart_panel.h"
#include "ui/insights/insights_panel.h"
#include "ui/drag_and_drop.h"

namespace {

class printing_dialogs : public vantoro::Dialogs {
public:
    std::optional<QString> open_file(QWidget*, const QString&) override { return std::nullopt; }
    std::optional<QString> save_file(QWidget*, const QString&) override { return std::nullopt; }
    void message(QWidget*, vantoro::severity, const QString& title, const QString& text) override {
        std::cerr << "dialog: " << title.toStdString() << ": " << text.toStdString() << '\n';
        ++shown;
    }
    bool open_url(const QUrl&) override { return false; }
    std::optional<vantoro::column_answer> choose_columns(QWidget*, const vantoro::column_question&) override {
        std::cerr << "dialog: Choose columns (cancelled)\n";
        return std::nullopt;
    }
    int shown = 0;
};

// Picks the first choice of a list, as a user would.
void choose_first(QComboBox* box) {
    if (box->count() == 0) return;
    box->setCurrentIndex(0);
    emit box->activated(0);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 3) {
        std::cerr << "usage: screenshot_app REPORT.csv OUTPUT_FOLDER\n";
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(output);

    vantoro::DND_AVAILABLE = vantoro::probe_drag_and_drop();
    printing_dialogs dialogs;
    std::ostringstream diagnostics;
    QWidget root;
    vantoro::App app(&root, dialogs, diagnostics);
    root.show();
    if (!QTest::qWaitForWindowExposed(&root)) {
        std::cerr << "the window did not appear\n";
        return 1;
    }

    app.load_csv_from_path(argv[1]);
    choose_first(app.sim_store);
    choose_first(app.sim_type);
    choose_first(app.sim_region);
    app.sim_units->setText("1500");
    app.calculate_simulator();
    if (dialogs.shown) return 1;

    // The README's pictures keep their names; the Insights tab, added later, comes last.
    const std::pair<QWidget*, const char*> shots[] = {
        {app.tab_summary, "1-store-summary"},   {app.tab_region, "2-region-summary"},
        {app.tab_raw, "3-raw-preview"},         {app.tab_detail_ext, "4-detail-store"},
        {app.tab_simulator, "5-calc-simulator"}, {app.tab_about, "6-about"},
        {app.tab_insights, "7-insights"},
    };
    for (auto [tab, name] : shots) {
        app.tab_control->setCurrentWidget(tab);
        QTest::qWait(200);  // let the tab lay out and paint
        QString file = QDir(output).filePath(QString("%1.png").arg(name));
        if (!root.grab().save(file)) {
            std::cerr << "cannot write " << file.toStdString() << '\n';
            return 1;
        }
        std::cout << file.toStdString() << '\n';
    }
    // Saves a picture of `widget` as NAME.png.
    const auto save = [&](QWidget* widget, const char* name) {
        QTest::qWait(200);
        const QString file = QDir(output).filePath(QString("%1.png").arg(name));
        if (!widget->grab().save(file)) {
            std::cerr << "cannot write " << file.toStdString() << '\n';
            return false;
        }
        std::cout << file.toStdString() << '\n';
        return true;
    };

    // The report cut in two statements, the second in another distributor's spelling of the
    // headers: the Statements tab and the Insights tab's statements chart.
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    QTemporaryDir scratch;
    if (lines.size() < 3 || !scratch.isValid()) return 1;
    const std::size_t half = lines.size() / 2;
    const auto write = [&](const char* name, const std::string& head, std::size_t from, std::size_t to) {
        const std::string path = QDir(scratch.path()).filePath(name).toStdString();
        std::ofstream out(path, std::ios::binary);
        out << head << '\n';
        for (std::size_t i = from; i < to; ++i) out << lines[i] << '\n';
        return path;
    };
    const std::string renamed = "Sales Period,STORE_NAME,sales-region,Sales Type,units of sold,FINAL ROYALTY,Track Title";
    const std::string first = write("2024-Q1 statement.csv", lines[0], 1, half);
    const std::string second = write("2024-Q2 statement.csv", renamed, half, lines.size());
    app.load_statements({first, second});
    app.tab_control->setCurrentWidget(app.tab_statements);
    if (dialogs.shown || !save(&root, "8-statements")) return 1;
    app.tab_control->setCurrentWidget(app.tab_insights);
    app.insights->tabs->setCurrentWidget(app.insights->stores);
    if (!save(&root, "9-insights-stores")) return 1;

    // The column dialog, for a statement whose headers the resolver does not know.
    const std::string unknown = write("retailer report.csv", "Period,Retailer,Territory,Usage,Plays,Net,Title", 1, half);
    vantoro::column_question question;
    question.file_name = "statement 3 of 12: retailer report.csv";
    question.preview = vantoro::preview_report(unknown, vantoro::load_options{});
    vantoro::column_choice_dialog dialog(question, &root);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog) || !save(&dialog, "10-column-dialog")) return 1;
    return 0;
}
