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

#include <new>

#include "ui/accessible_label.h"
#include "ui/background_work.h"
#include "ui/delimiter_picker.h"
#include "ui/keyboard_shortcuts.h"
#include "ui/logic/delimiter_choice.h"
#include "ui/logic/drop_path.h"
#include "ui/drag_and_drop.h"
#include "ui/file_drop_label.h"
#include "ui/prepared_load.h"
#include "ui/work_guard.h"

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
    install_keyboard_shortcuts(*this);
}

void App::build_top_bar() {
    auto* top_bar = new QFrame(root);
    top_bar->setObjectName("top_bar");
    auto* bar = new QHBoxLayout(top_bar);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(0);

    btn_load = new QPushButton("\U0001F4C2 &Load CSV", top_bar);
    btn_load->setObjectName("btn_load");
    btn_load->setAccessibleName("Load CSV");
    connect(btn_load, &QPushButton::clicked, this, [this] { load_csv(); });

    lbl_info = new QLabel("No file loaded", top_bar);
    lbl_info->setObjectName("lbl_info");
    make_content_label(lbl_info, "Status");
    QPalette blue = lbl_info->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lbl_info->setPalette(blue);

    btn_export = new QPushButton("\U0001F4BE &Export Excel", top_bar);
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
    if (working_) return;
    std::optional<QString> path = dialogs_.open_file(root, "CSV (*.csv)");
    if (!path || path->isEmpty()) return;
    load_csv_from_path(path->toStdString());
}

void App::drop_csv(const std::string& dropped) {
    if (working_) return;
    std::string path = first_dropped_path(dropped);
    if (!is_csv_path(path)) {
        dialogs_.message(root, severity::error, "Invalid file", "Please drop a CSV file.");
        return;
    }
    load_csv_from_path(path);
}

void App::load_csv_from_path(const std::string& file_path) {
    if (working_) return;
    const work_guard guard(working_);
    const QString label_before = lbl_info->text();
    try {
        const QString name = QFileInfo(QString::fromStdString(file_path)).fileName();
        lbl_info->setText("Loading: " + name);
        // Show the new label before the work starts.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

        // Everything the load makes is made on the worker; the window takes it only once all of
        // it exists, so a failure at any step leaves the previous report in every part.
        std::optional<prepared_load> loaded;
        const std::optional<char32_t> delimiter = chosen_delimiter_;
        const load_limits limits{view_row_limit, raw_preview_row_limit};
        const auto after_step = work_step_hook;
        const bool cancelled = run_in_background(
            root, "Loading " + name,
            [&](work_progress& progress) {
                loaded.emplace(prepare_load(file_path, delimiter, limits, progress, after_step));
            },
            progress_dialog_delay_ms);
        // Cancel pressed as the work ended still means the user wants the previous report.
        if (cancelled) throw work_cancelled();
        _take_load(*loaded, name);
    } catch (const work_cancelled&) {
        lbl_info->setText(label_before);
    } catch (const std::bad_alloc&) {
        _show_load_failure("Not enough memory to load this report.");
    } catch (const processing_error& e) {
        // A failure that may come from the detected delimiter names it and where another one
        // can be chosen.
        _show_load_failure(QString::fromStdString(load_failure_text(e, chosen_delimiter_)));
    } catch (const std::exception& e) {
        _show_load_failure(QString::fromStdString(e.what()));
    } catch (...) {
        _show_load_failure("The report could not be loaded.");
    }
}

void App::_take_load(prepared_load& loaded, const QString& name) {
    // Only moves and widget updates from here on: what could fail was done on the worker.
    result = std::move(loaded.bundle);
    data = &result->df_cleaned;
    delimiter_choice->show_loaded_with(result->delimiter, !chosen_delimiter_);
    _show_store_choices(loaded.stores);
    lbl_info->setText(QString("Loaded: %1 (dropped: %2)").arg(name).arg(result->dropped_rows));
    btn_export->setEnabled(true);
    _populate_tree(tree_summary, std::move(loaded.summary_view));
    _populate_tree(tree_detail_ext, std::move(loaded.detail_view));
    _populate_tree(tree_region, std::move(loaded.region_view));
    _populate_tree(tree_raw, std::move(loaded.raw_view));
}

void App::_show_load_failure(const QString& message) {
    dialogs_.message(root, severity::error, "Error loading file", message);
    lbl_info->setText("Load failed");
}

}  // namespace vantoro
