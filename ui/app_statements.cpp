// App's loading of several statements as one report, and the Statements tab's actions: adding,
// removing, reading again and keeping statements, exchange rates, work sets, remembered layouts.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

#include <algorithm>
#include <new>

#include "processing/statements/same_bytes.h"
#include "processing/statements/work_set.h"
#include "ui/app.h"
#include "ui/file_names.h"
#include "ui/logic/progress_plan.h"
#include "ui/logic/statement_rows.h"
#include "ui/statements/statements_tab.h"
#include "ui/work/background_work.h"
#include "ui/work/prepared_load.h"
#include "ui/work/work_guard.h"

namespace vantoro {

namespace {

bool is_statement_file_name(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ending = name.substr(dot + 1);
    for (char& c : ending)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ending == "csv" || ending == "tsv" || ending == "txt" || ending == "xlsx" || ending == "xlsm" ||
           ending == "ods" || ending == "xls";
}

constexpr const char* layouts_key = "columns/remembered_layouts";

}  // namespace

void App::build_statements_tab() {
    statements = new statements_tab(tab_control);
    add_tab(statements, "tab_statements", "Statements");
    tab_statements = statements;
    connect(statements, &statements_tab::add_requested, this, [this] { add_statements_dialog(); });
    connect(statements, &statements_tab::add_folder_requested, this, [this] { add_folder_dialog(); });
    connect(statements, &statements_tab::remove_requested, this, [this](int i) { remove_statement(i); });
    connect(statements, &statements_tab::read_again_requested, this, [this](int i) { read_statement_again(i); });
    connect(statements, &statements_tab::keep_requested, this, [this](int i) { keep_statement(i); });
    connect(statements, &statements_tab::rates_requested, this, [this] { ask_exchange_rates(); });
    connect(statements, &statements_tab::open_work_set_requested, this, [this] { open_work_set_dialog(); });
    connect(statements, &statements_tab::save_work_set_requested, this, [this] { save_work_set_dialog(); });
    connect(statements, &statements_tab::forget_layout_requested, this, [this](int i) { forget_layout(i); });
    statements->show_layouts(layouts_);
}

std::vector<std::string> App::statement_files_in(const std::string& folder) {
    std::vector<std::string> files;
    const QDir dir(path_from_bytes(folder));
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::string path = path_bytes(entry.absoluteFilePath());
        const std::size_t slash = path.find_last_of('/');
        if (is_statement_file_name(slash == std::string::npos ? path : path.substr(slash + 1))) files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

statement_request App::_next_request(const std::string& path) const {
    statement_request request;
    request.path = path;
    request.options = _next_load_options();
    request.options.layouts.clear();
    return request;
}

void App::load_statements(const std::vector<std::string>& paths) {
    if (working_ || paths.empty()) return;
    if (paths.size() == 1) {
        load_csv_from_path(paths.front());
        return;
    }
    std::vector<statement_request> requests;
    for (const std::string& p : paths) requests.push_back(_next_request(p));
    rates_.reset();
    _load_set(std::move(requests));
}

void App::add_statements(const std::vector<std::string>& paths) {
    if (working_ || paths.empty()) return;
    if (statement_set_.empty()) {
        load_statements(paths);
        return;
    }
    std::vector<statement_request> requests = statement_set_;
    for (const std::string& p : paths) requests.push_back(_next_request(p));
    _load_set(std::move(requests));
}

void App::load_folder(const std::string& folder, bool add) {
    const std::vector<std::string> files = statement_files_in(folder);
    if (files.empty()) {
        dialogs_.message(root, severity::warning, "No statements",
                         "The folder " + shown_file_name(folder) + " holds no statement files (.csv, .tsv, .txt, .xlsx, .xlsm, .ods or .xls).");
        return;
    }
    if (add)
        add_statements(files);
    else
        load_statements(files);
}

void App::add_statements_dialog() {
    if (working_) return;
    std::vector<QString> chosen = dialogs_.open_files(root, "Statements (*.csv *.tsv *.txt *.xlsx *.xlsm *.ods *.xls);;CSV (*.csv);;Workbooks (*.xlsx *.xlsm *.ods *.xls)");
    std::vector<std::string> paths;
    for (const QString& p : chosen) paths.push_back(path_bytes(p));
    add_statements(paths);
}

void App::add_folder_dialog() {
    if (working_) return;
    const std::optional<QString> folder = dialogs_.open_folder(root);
    if (folder) load_folder(path_bytes(*folder), true);
}

void App::remove_statement(int index) {
    if (working_ || index < 0 || static_cast<std::size_t>(index) >= statement_set_.size()) return;
    if (statement_set_.size() == 1) {
        dialogs_.message(root, severity::info, "Remove statement",
                         "The only statement cannot be removed; load another report instead.");
        return;
    }
    std::vector<statement_request> requests = statement_set_;
    requests.erase(requests.begin() + index);
    _load_set(std::move(requests));
}

void App::read_statement_again(int index) {
    if (working_ || index < 0 || static_cast<std::size_t>(index) >= statement_set_.size()) return;
    std::vector<statement_request> requests = statement_set_;
    load_options& o = requests[static_cast<std::size_t>(index)].options;
    o.delimiter = chosen_delimiter_;
    o.encoding = chosen_encoding_;
    o.header_line.reset();
    _load_set(std::move(requests));
}

void App::keep_statement(int index) {
    if (working_ || index < 0 || static_cast<std::size_t>(index) >= statement_set_.size()) return;
    std::vector<statement_request> requests = statement_set_;
    requests[static_cast<std::size_t>(index)].keep_overlapping = true;
    _load_set(std::move(requests));
}

void App::ask_exchange_rates() {
    if (working_ || !result) return;
    const std::optional<exchange_rates> answer =
        dialogs_.ask_exchange_rates(root, result->currencies.found, rates_);
    if (!answer) return;
    const std::optional<exchange_rates> before = rates_;
    rates_ = answer;
    std::vector<statement_request> requests = statement_set_;
    _load_set(std::move(requests));
    // A load that did not go through keeps the rates of the report still shown.
    if (!result || result->currencies.converted_to != std::optional<std::string>(answer->target)) rates_ = before;
}

void App::open_work_set(const std::string& path) {
    if (working_) return;
    std::vector<std::string> notes;
    work_set set;
    try {
        set = vantoro::open_work_set(path, notes);
    } catch (const std::exception& e) {
        dialogs_.message(root, severity::error, "Error loading file", QString::fromStdString(e.what()));
        return;
    }
    if (set.statements.empty()) {
        dialogs_.message(root, severity::warning, "Open work set", "This work set holds no statements.");
        return;
    }
    if (!notes.empty()) {
        std::string text;
        for (const std::string& note : notes) text += note + "\n";
        text += "The other statements are loaded.";
        dialogs_.message(root, severity::warning, "Open work set", QString::fromStdString(text));
    }
    rates_ = set.rates;
    _load_set(std::move(set.statements));
}

void App::open_work_set_dialog() {
    if (working_) return;
    const std::optional<QString> path = dialogs_.open_file(root, "Vantoro work set (*.vantoro)");
    if (path && !path->isEmpty()) open_work_set(path_bytes(*path));
}

void App::save_work_set_dialog() {
    if (working_ || statement_set_.empty()) return;
    const std::optional<QString> path = dialogs_.save_file(root, "vantoro");
    if (!path || path->isEmpty()) return;
    work_set set;
    set.statements = statement_set_;
    set.rates = rates_;
    for (const statement_request& r : statement_set_) {
        const file_fingerprint print = fingerprint_file(r.path);
        set.saved_prints.emplace_back(print.size, print.hash);
    }
    try {
        save_work_set(set, path_bytes(*path));
    } catch (const std::exception& e) {
        dialogs_.message(root, severity::error, "Save work set", QString::fromStdString(e.what()));
    }
}

void App::forget_layout(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= layouts_.size()) return;
    layouts_.erase(layouts_.begin() + index);
    _save_layouts();
    statements->show_layouts(layouts_);
}

void App::remember_layouts_in(const QString& path) {
    layouts_file_ = path;
    QSettings settings(path, QSettings::IniFormat);
    for (const QString& text : settings.value(layouts_key).toStringList()) {
        std::optional<column_choice> layout = layout_from_setting(text.toStdString());
        if (layout) _remember_layout(*layout);
    }
    statements->show_layouts(layouts_);
}

void App::_remember_layout(const column_choice& layout) {
    if (!layout.for_headers) return;
    const auto same = std::find_if(layouts_.begin(), layouts_.end(),
                                   [&](const column_choice& l) { return l.for_headers == layout.for_headers; });
    if (same != layouts_.end())
        *same = layout;
    else
        layouts_.push_back(layout);
    _save_layouts();
    if (statements) statements->show_layouts(layouts_);
}

void App::_save_layouts() {
    if (layouts_file_.isEmpty()) return;
    QSettings settings(layouts_file_, QSettings::IniFormat);
    QStringList texts;
    for (const column_choice& layout : layouts_) texts << QString::fromStdString(layout_setting(layout));
    settings.setValue(layouts_key, texts);
}

void App::_load_set(std::vector<statement_request> requests) {
    if (working_ || requests.empty()) return;
    const work_guard guard(working_);
    const QString label_before = lbl_info->text();
    const std::size_t count = requests.size();
    const QString title = count == 1 ? shown_file_name(requests.front().path)
                                     : QString("%1 statements").arg(static_cast<qulonglong>(count));
    std::vector<bool> asked(count, false);
    try {
        lbl_info->setText("Loading: " + title);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        for (;;) {
            statement_set_options set;
            set.layouts = layouts_;
            set.rates = rates_;
            std::optional<prepared_load> loaded;
            std::vector<statement_info> infos;
            std::optional<std::string> failure;
            const load_limits limits{view_row_limit, raw_preview_row_limit};
            const auto after_step = work_step_hook;
            weighted_progress progress(count == 1 ? load_plan() : statements_load_plan());
            try {
                const background_outcome outcome = run_in_background(
                    root, "Loading " + title, progress,
                    [&](work_progress& p) { loaded.emplace(prepare_load(requests, set, limits, p, after_step)); },
                    _work_settings("Loading " + title + " is not finished. Stop it and quit Vantoro?"));
                if (outcome.quit) quit_after_work_ = true;
                if (outcome.cancelled) throw work_cancelled();
                infos = loaded->bundle.statements;
            } catch (const statements_failed& e) {
                infos = e.statements;
                failure = e.what();
            } catch (const processing_error& e) {
                // One statement alone fails as a load of that file does.
                if (count != 1 || !e.columns_not_found) throw;
                statement_info info;
                info.status = statement_info::state::failed;
                info.columns_not_found = true;
                infos = {info};
                failure = e.what();
            }
            if (quit_after_work_) break;

            // Statements whose columns were not found: the user may say which they are, each once.
            bool answered = false;
            for (std::size_t k = 0; k < infos.size() && k < count; ++k) {
                if (infos[k].status != statement_info::state::failed || !infos[k].columns_not_found || asked[k])
                    continue;
                asked[k] = true;
                const QString name = count == 1 ? shown_file_name(requests[k].path)
                                                : QString("statement %1 of %2: %3")
                                                      .arg(k + 1)
                                                      .arg(count)
                                                      .arg(shown_file_name(requests[k].path));
                std::optional<load_options> chosen;
                try {
                    chosen = _ask_for_columns(requests[k].path, name, requests[k].options, requests[k].options.columns);
                } catch (...) {
                    // The start of the statement cannot be read for the dialog: its failure stands.
                }
                if (!chosen) continue;
                requests[k].options = std::move(*chosen);
                if (requests[k].options.columns) _remember_layout(*requests[k].options.columns);
                answered = true;
            }
            if (answered) continue;
            if (!loaded) {
                _show_load_failure(QString::fromStdString(*failure));
                break;
            }
            _take_set_load(*loaded, std::move(requests));
            break;
        }
    } catch (const work_cancelled&) {
        lbl_info->setText(label_before);
    } catch (const std::bad_alloc&) {
        _show_load_failure("Not enough memory to load these statements.");
    } catch (const std::exception& e) {
        _show_load_failure(QString::fromStdString(e.what()));
    } catch (...) {
        _show_load_failure("The statements could not be loaded.");
    }
    _quit_if_asked();
}

void App::_take_set_load(prepared_load& loaded, std::vector<statement_request> requests) {
    const std::string first_path = requests.front().path;
    const load_options first_options = requests.front().options;
    const std::size_t count = requests.size();
    std::vector<statement_info> infos = loaded.bundle.statements;
    const std::int64_t dropped = loaded.bundle.dropped_rows;
    statement_set_ = std::move(requests);
    if (count == 1) {
        _take_load(loaded, shown_file_name(first_path), first_path, first_options);
    } else {
        _take_load(loaded, QString(), std::string(), load_options{});
        lbl_info->setText(QString::fromStdString(statements_loaded_text(infos, dropped)));
        _show_currency_state();
    }
}

void App::_show_statements() {
    if (!result) return;
    statements->show_statements(result->statements, result->currencies);
    statements->btn_remove->setEnabled(statements->btn_remove->isEnabled() && statement_set_.size() > 1);
}

}  // namespace vantoro
