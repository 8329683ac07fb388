// App: the window, its top bar and tabs, and loading a report.
#include "ui/app.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <new>

#include "processing/report_preview.h"
#include "ui/accessible_label.h"
#include "ui/background_work.h"
#include "ui/delimiter_picker.h"
#include "ui/elided_label.h"
#include "ui/encoding_picker.h"
#include "ui/file_names.h"
#include "ui/keyboard_shortcuts.h"
#include "ui/logic/delimiter_choice.h"
#include "ui/logic/drop_path.h"
#include "ui/logic/header_line_text.h"
#include "ui/logic/progress_plan.h"
#include "ui/logic/source_note.h"
#include "ui/drag_and_drop.h"
#include "ui/file_drop_label.h"
#include "ui/prepared_load.h"
#include "ui/work_guard.h"

namespace vantoro {

App::App(QWidget* root_window, Dialogs& dialogs, std::ostream& out)
    : QObject(root_window), root(root_window), dialogs_(dialogs), out_(out) {
    root->setWindowTitle("Vantoro");
    // Within the screen, whatever its size.
    const QSize room = root->screen()->availableGeometry().size();
    root->resize(std::min(1200, room.width()), std::min(720, room.height()));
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
    build_insights_tab();
    build_row_filters();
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

    // The status asks for the same room whatever its text and takes what the bar has to spare (a
    // long file name shows cut in the middle, whole in its tooltip and to screen readers):
    // nothing beside it moves and the window never widens for it.
    auto* status = new elided_label("No file loaded", top_bar);
    status->set_preferred_width(status->fontMetrics().averageCharWidth() * 40);
    // A bar short of room takes it from the note beside the Delimiter list before the status.
    status->setMinimumWidth(status->fontMetrics().averageCharWidth() * 12);
    lbl_info = status;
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
    bar->addWidget(lbl_info, 1);
    bar->addSpacing(8);
    delimiter_choice = new delimiter_picker(top_bar);
    cmb_delimiter = delimiter_choice->list();
    connect(delimiter_choice, &delimiter_picker::choice_changed, this,
            [this](std::optional<char32_t> delimiter) { chosen_delimiter_ = delimiter; });
    bar->addWidget(delimiter_choice);
    bar->addSpacing(12);

    encoding_choice = new encoding_picker(top_bar);
    cmb_encoding = encoding_choice->list();
    connect(encoding_choice, &encoding_picker::choice_changed, this,
            [this](std::optional<text_encoding> encoding) { chosen_encoding_ = encoding; });
    bar->addWidget(encoding_choice);
    bar->addSpacing(12);

    btn_columns = new QPushButton(top_bar);
    btn_columns->setObjectName("btn_columns");
    btn_columns->setAccessibleName("Columns");
    btn_columns->setToolTip("Choose which column of the loaded report holds each value, and load it again.");
    // With its menu attached (a choice in force) a press opens the menu rather than clicking.
    connect(btn_columns, &QPushButton::clicked, this, [this] {
        if (!btn_columns->menu()) choose_columns();
    });
    columns_menu = new QMenu(btn_columns);
    columns_menu->setObjectName("menu_columns");
    columns_menu->setAccessibleName("Columns");
    act_choose_columns = columns_menu->addAction("&Choose columns\u2026", this, [this] { choose_columns(); });
    act_choose_columns->setObjectName("act_choose_columns");
    act_detected_columns = columns_menu->addAction("Use &detected columns", this, [this] { use_detected_columns(); });
    act_detected_columns->setObjectName("act_detected_columns");
    act_detected_columns->setToolTip("Later loads find their columns themselves again; the loaded report stays.");
    bar->addWidget(btn_columns);
    _show_column_choice_state();

    bar->addSpacing(12);
    bar->addWidget(btn_export);
    bar->addSpacing(4);

    // Tab walks the bar as it is shown, left to right.
    QWidget* const bar_order[] = {btn_load, cmb_delimiter, delimiter_choice->other_edit(), cmb_encoding, btn_columns,
                                  btn_export};
    for (std::size_t i = 1; i < std::size(bar_order); ++i) QWidget::setTabOrder(bar_order[i - 1], bar_order[i]);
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
            for (const QString& p : paths) items.push_back(path_bytes(p));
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
        {&tab_detail_ext, "tab_detail_ext"}, {&tab_simulator, "tab_simulator"}, {&tab_insights, "tab_insights"},
        {&tab_about, "tab_about"},
    };
    const char* titles[] = {"Store Summary", "Region Summary", "Raw Preview", "Detail Store", "Calc Simulator",
                            "Insights",      "About Me"};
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
    load_csv_from_path(path_bytes(*path));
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

void App::load_csv_from_path(const std::string& file_path) { _load(file_path, _next_load_options()); }

load_options App::_next_load_options() const {
    load_options options;
    options.delimiter = chosen_delimiter_;
    options.encoding = chosen_encoding_;
    options.columns = chosen_columns_;
    return options;
}

void App::_load(const std::string& file_path, load_options options) {
    if (working_) return;
    const work_guard guard(working_);
    const QString label_before = lbl_info->text();
    try {
        const QString name = shown_file_name(file_path);
        lbl_info->setText("Loading: " + name);
        // Show the new label before the work starts.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

        for (;;) {
            try {
                _run_load(file_path, name, options);
                return;
            } catch (const processing_error& e) {
                if (!e.columns_not_found) throw;
                // Columns the resolver does not know: the user may say which they are. The
                // dialog starts from the choice just tried, where it fits this report, so a second
                // round corrects it.
                std::optional<load_options> chosen;
                try {
                    chosen = _ask_for_columns(file_path, name, options, options.columns);
                } catch (...) {
                    // The start of the report cannot be read for the dialog: the failure stands.
                }
                if (!chosen) throw;  // Cancel: the failure as it would be without the dialog
                options = std::move(*chosen);
                chosen_columns_ = options.columns;
                _show_column_choice_state();
            }
        }
    } catch (const work_cancelled&) {
        lbl_info->setText(label_before);
    } catch (const std::bad_alloc&) {
        _show_load_failure("Not enough memory to load this report.");
    } catch (const processing_error& e) {
        // A failure that another delimiter may mend (one that splits the header into more
        // fields) says so; a delimiter of the user's choosing stays in force, and the bar says so.
        const std::string header = e.split_delimiter ? header_line_text(file_path, options) : std::string();
        _show_load_failure(QString::fromStdString(load_failure_text(e, options.delimiter, header)));
        if (options.delimiter) delimiter_choice->show_choice_kept(*options.delimiter);
    } catch (const std::exception& e) {
        _show_load_failure(QString::fromStdString(e.what()));
    } catch (...) {
        _show_load_failure("The report could not be loaded.");
    }
    _quit_if_asked();
}

void App::_run_load(const std::string& file_path, const QString& name, const load_options& options) {
    // Everything the load makes is made on the worker; the window takes it only once all of it
    // exists, so a failure at any step leaves the previous report in every part.
    std::optional<prepared_load> loaded;
    const load_limits limits{view_row_limit, raw_preview_row_limit};
    const auto after_step = work_step_hook;
    weighted_progress progress(load_plan());
    const background_outcome outcome = run_in_background(
        root, "Loading " + name, progress,
        [&](work_progress& p) { loaded.emplace(prepare_load(file_path, options, limits, p, after_step)); },
        _work_settings("Loading " + name + " is not finished. Stop it and quit Vantoro?"));
    if (outcome.quit) quit_after_work_ = true;
    // Cancel pressed as the work ended still means the user wants the previous report.
    if (outcome.cancelled) throw work_cancelled();
    _take_load(*loaded, name, file_path, options);
}

std::optional<load_options> App::_ask_for_columns(const std::string& file_path, const QString& name,
                                                  const load_options& options,
                                                  const std::optional<column_choice>& shown_choice) {
    column_question question;
    question.file_name = name;
    question.shown_choice = shown_choice;
    // The preview reads a bounded start of the file, so it runs here without a progress dialog.
    question.preview = preview_report(file_path, options);
    question.read_at_line = [file_path, options](std::size_t line) {
        load_options at_line = options;
        at_line.header_line = line;
        return preview_report(file_path, at_line);
    };
    const std::size_t line_read = question.preview.header_line;

    std::optional<column_answer> answer = dialogs_.choose_columns(root, question);
    if (!answer) return std::nullopt;
    load_options chosen = options;
    chosen.columns = std::move(answer->columns);
    // A header line the user did not move stays detection's (or the earlier choice).
    if (answer->header_line != line_read) chosen.header_line = answer->header_line;
    return chosen;
}

void App::choose_columns() {
    if (working_ || !result || loaded_path_.empty()) return;
    // Filled with the columns the loaded report was read with.
    column_choice read_with;
    read_with.picks = result->source.columns;
    const QString name = shown_file_name(loaded_path_);
    std::optional<load_options> chosen;
    try {
        chosen = _ask_for_columns(loaded_path_, name, loaded_options_, read_with);
    } catch (const std::exception& e) {
        dialogs_.message(root, severity::error, "Error loading file", QString::fromStdString(e.what()));
        return;
    }
    if (!chosen) return;
    chosen_columns_ = chosen->columns;
    _show_column_choice_state();
    _load(loaded_path_, std::move(*chosen));
}

void App::use_detected_columns() {
    chosen_columns_.reset();
    _show_column_choice_state();
}

void App::_show_column_choice_state() {
    const bool chosen = chosen_columns_.has_value();
    btn_columns->setText(chosen ? "&Columns: chosen" : "&Columns\u2026");
    btn_columns->setAccessibleDescription(chosen ? "A column choice is in force for reports with the same headers."
                                                 : QString());
    btn_columns->setMenu(chosen ? columns_menu : nullptr);
    // A choice in force can be dropped even while no report is loaded.
    btn_columns->setEnabled(result.has_value() || chosen);
    act_choose_columns->setEnabled(result.has_value());
    act_detected_columns->setEnabled(chosen);
}

void App::_take_load(prepared_load& loaded, const QString& name, const std::string& file_path,
                     const load_options& options) {
    // Only moves and widget updates from here on: what could fail was done on the worker.
    result = std::move(loaded.bundle);
    data = &result->df_cleaned;
    loaded_path_ = file_path;
    loaded_options_ = options;
    const bool delimiter_detected = !options.delimiter;
    delimiter_choice->show_loaded_with(
        result->delimiter, delimiter_detected,
        QString::fromStdString(loaded_source_note(result->delimiter, delimiter_detected, result->source)));
    _show_store_choices(loaded.stores);
    lbl_info->setText(QString("Loaded: %1 (dropped: %2)").arg(name).arg(result->dropped_rows));
    btn_export->setEnabled(true);
    _show_column_choice_state();
    _populate_tree(tree_summary, std::move(loaded.summary_view));
    _populate_tree(tree_detail_ext, std::move(loaded.detail_view));
    _populate_tree(tree_region, std::move(loaded.region_view));
    _populate_tree(tree_raw, std::move(loaded.raw_view));
    _take_filters(loaded);
    _take_insights(loaded);
}

background_settings App::_work_settings(const QString& question) {
    background_settings settings;
    settings.show_after_ms = progress_dialog_delay_ms;
    settings.ask_to_quit = [this, question] { return dialogs_.stop_work_and_quit(root, question); };
    return settings;
}

void App::_quit_if_asked() {
    if (!quit_after_work_) return;
    quit_after_work_ = false;
    root->close();
}

void App::_show_load_failure(const QString& message) {
    dialogs_.message(root, severity::error, "Error loading file", message);
    lbl_info->setText("Load failed");
}

}  // namespace vantoro
