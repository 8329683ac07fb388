// Saves a PNG of each tab of the Vantoro window with a report loaded, for the README.
//   screenshot_app REPORT.csv OUTPUT_FOLDER
// Run it on a display (tools/screenshots starts it under Xvfb). Dialogs are never shown: a
// message the window would show is printed instead, and file dialogs answer "cancelled".
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <iostream>

#include "ui/app.h"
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

    const char* names[] = {"store-summary", "region-summary", "raw-preview", "detail-store", "calc-simulator", "about"};
    for (int i = 0; i < app.tab_control->count(); ++i) {
        app.tab_control->setCurrentIndex(i);
        QTest::qWait(200);  // let the tab lay out and paint
        QString file = QDir(output).filePath(QString("%1-%2.png").arg(i + 1).arg(names[i]));
        if (!root.grab().save(file)) {
            std::cerr << "cannot write " << file.toStdString() << '\n';
            return 1;
        }
        std::cout << file.toStdString() << '\n';
    }
    return 0;
}
