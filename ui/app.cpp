// App: the window, its top bar and tabs, and loading a report.
#include "ui/app.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/delimiter_picker.h"
#include "ui/logic/delimiter_choice.h"
#include "ui/logic/drop_path.h"
#include "ui/drag_and_drop.h"
#include "ui/file_drop_label.h"

namespace vantoro {

App::App(QWidget* root_window, Dialogs& dialogs, std::ostream& out)
    : QObject(root_window), root(root_window), dialogs_(dialogs), out_(out) {
    root->setWindowTitle("Vantoro");
    root->resize(1200, 720);
    root->setAccessibleName("Vantoro");

    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    build_top_bar();
    build_tabs();

    tree_summary = _make_tree(tab_summary);
    tree_region = _make_tree(tab_region);
    tree_raw = _make_tree(tab_raw);
    tree_detail_ext = _make_tree(tab_detail_ext);
    const std::pair<QTableView*, const char*> views[] = {{tree_summary, "tree_summary"},
                                                         {tree_region, "tree_region"},
                                                         {tree_raw, "tree_raw"},
                                                         {tree_detail_ext, "tree_detail_ext"}};
    for (auto [tree, name] : views) tree->setObjectName(name);

    build_simulator();
    build_about_tab();
}

void App::build_top_bar() {
    auto* top_bar = new QFrame(root);
    top_bar->setObjectName("top_bar");
    auto* bar = new QHBoxLayout(top_bar);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(0);

    btn_load = new QPushButton("\U0001F4C2 Load CSV", top_bar);
    btn_load->setObjectName("btn_load");
    btn_load->setAccessibleName("Load CSV");
    connect(btn_load, &QPushButton::clicked, this, [this] { load_csv(); });

    lbl_info = new QLabel("No file loaded", top_bar);
    lbl_info->setObjectName("lbl_info");
    lbl_info->setAccessibleName("Status");
    QPalette blue = lbl_info->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lbl_info->setPalette(blue);

    btn_export = new QPushButton("\U0001F4BE Export Excel", top_bar);
    btn_export->setObjectName("btn_export");
    btn_export->setAccessibleName("Export Excel");
    btn_export->setEnabled(false);
    connect(btn_export, &QPushButton::clicked, this, [this] { export_excel(); });

    bar->addSpacing(4);
    bar->addWidget(btn_load);
    bar->addSpacing(4 + 8);
    bar->addWidget(lbl_info);
    bar->addSpacing(8);
    delimiter_choice = new delimiter_picker(top_bar);
    cmb_delimiter = delimiter_choice->list();
    connect(delimiter_choice, &delimiter_picker::choice_changed, this,
            [this](std::optional<char32_t> delimiter) { chosen_delimiter_ = delimiter; });
    bar->addWidget(delimiter_choice);
    bar->addStretch(1);
    bar->addWidget(btn_export);
    bar->addSpacing(4);
    root->layout()->addWidget(top_bar);

    // The drop label: a ridge-bordered target across the window's width.
    drop_label = new file_drop_label("\u27A1\uFE0F Drop CSV file here", root);
    drop_label->setObjectName("drop_label");
    drop_label->setAccessibleName("Drop CSV file here");
    drop_label->setFrameStyle(QFrame::Box | QFrame::Raised);
    drop_label->setLineWidth(1);
    drop_label->setMidLineWidth(1);
    drop_label->setAlignment(Qt::AlignCenter);
    drop_label->setMargin(4);
    drop_label->setAcceptDrops(DND_AVAILABLE);
    if (DND_AVAILABLE) {
        connect(drop_label, &file_drop_label::files_dropped, this, [this](const QStringList& paths) {
            std::vector<std::string> items;
            for (const QString& p : paths) items.push_back(p.toStdString());
            drop_csv(join_drop_list(items));
        });
    }
    auto* drop_row = new QHBoxLayout;
    drop_row->setContentsMargins(10, 6, 10, 6);
    drop_row->addWidget(drop_label);
    static_cast<QVBoxLayout*>(root->layout())->addLayout(drop_row);
}

void App::build_tabs() {
    tab_control = new QTabWidget(root);
    tab_control->setObjectName("tab_control");
    tab_control->setAccessibleName("Report tabs");
    const std::pair<QWidget**, const char*> pages[] = {
        {&tab_summary, "tab_summary"},       {&tab_region, "tab_region"},       {&tab_raw, "tab_raw"},
        {&tab_detail_ext, "tab_detail_ext"}, {&tab_simulator, "tab_simulator"}, {&tab_about, "tab_about"},
    };
    const char* titles[] = {"Store Summary", "Region Summary", "Raw Preview", "Detail Store", "Calc Simulator",
                            "About Me"};
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        QWidget* page = new QWidget(tab_control);
        page->setObjectName(pages[i].second);
        page->setAccessibleName(titles[i]);
        *pages[i].first = page;
        tab_control->addTab(page, titles[i]);
    }
    auto* tabs_row = new QHBoxLayout;
    tabs_row->setContentsMargins(8, 6, 8, 6);
    tabs_row->addWidget(tab_control);
    static_cast<QVBoxLayout*>(root->layout())->addLayout(tabs_row, 1);
}

void App::load_csv() {
    std::optional<QString> path = dialogs_.open_file(root, "CSV (*.csv)");
    if (!path || path->isEmpty()) return;
    load_csv_from_path(path->toStdString());
}

void App::drop_csv(const std::string& dropped) {
    std::string path = first_dropped_path(dropped);
    if (!is_csv_path(path)) {
        dialogs_.message(root, severity::error, "Invalid file", "Please drop a CSV file.");
        return;
    }
    load_csv_from_path(path);
}

void App::load_csv_from_path(const std::string& file_path) {
    try {
        const QString name = QFileInfo(QString::fromStdString(file_path)).fileName();
        lbl_info->setText("Loading: " + name);
        // Show the new label before the (blocking) work starts; user input waits.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

        result = process_file(file_path, chosen_delimiter_);
        delimiter_choice->show_loaded_with(result->delimiter, !chosen_delimiter_);
        data = &result->df_cleaned;
        populate_simulator_options();
        lbl_info->setText(QString("Loaded: %1 (dropped: %2)").arg(name).arg(result->dropped_rows));
        btn_export->setEnabled(true);
        show_summary();
        show_detail_ext();
        show_region();
        show_raw_preview();
    } catch (const std::exception& e) {
        dialogs_.message(root, severity::error, "Error loading file",
                         QString::fromStdString(load_failure_text(e.what(), file_path, chosen_delimiter_)));
        lbl_info->setText("Load failed");
    }
}

}  // namespace vantoro
