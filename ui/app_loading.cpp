// App's loading of a report: the open dialog and drops, the load on a worker thread behind a
// progress dialog, the "Choose columns" dialog when the columns are not found, and taking over
// what a load made.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <new>

#include "processing/report_preview.h"
#include "processing/work_progress.h"
#include "ui/app.h"
#include "ui/file_names.h"
#include "ui/logic/delimiter_choice.h"
#include "ui/logic/drop_path.h"
#include "ui/logic/header_line_text.h"
#include "ui/logic/progress_plan.h"
#include "ui/logic/source_note.h"
#include "ui/logic/statement_rows.h"
#include "ui/simulator/simulator_tab.h"
#include "ui/statements/statements_tab.h"
#include "ui/top_bar/delimiter_picker.h"
#include "ui/work/background_work.h"
#include "ui/work/prepared_load.h"
#include "ui/work/work_guard.h"

namespace vantoro {

void App::load_csv() {
    if (working_) return;
    // One file or several: several load as one report of statements.
    const std::vector<QString> chosen = dialogs_.open_files(root, "Statements (*.csv *.tsv *.txt *.xlsx *.xlsm *.ods *.xls);;CSV (*.csv);;Workbooks (*.xlsx *.xlsm *.ods *.xls)");
    if (chosen.empty()) return;
    if (chosen.size() == 1) {
        load_csv_from_path(path_bytes(chosen.front()));
        return;
    }
    std::vector<std::string> paths;
    for (const QString& p : chosen) paths.push_back(path_bytes(p));
    load_statements(paths);
}

void App::drop_csv(const std::string& dropped) {
    if (working_) return;
    // Several items: every CSV file among them, and the statement files of every folder, load
    // together. One item: a folder loads its statement files; a file must end with ".csv".
    const std::optional<std::vector<std::string>> items = split_drop_list(dropped);
    const auto is_folder = [](const std::string& p) { return QFileInfo(path_from_bytes(p)).isDir(); };
    if (items && items->size() > 1) {
        std::vector<std::string> paths;
        for (const std::string& item : *items) {
            if (is_folder(item)) {
                for (std::string& file : statement_files_in(item)) paths.push_back(std::move(file));
            } else if (is_csv_path(item)) {
                paths.push_back(item);
            }
        }
        if (paths.empty()) {
            dialogs_.message(root, severity::error, "Invalid file", "Please drop a CSV file.");
            return;
        }
        load_statements(paths);
        return;
    }
    std::string path = first_dropped_path(dropped);
    if (!is_csv_path(path) && is_folder(path)) {
        load_folder(path, false);
        return;
    }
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
    options.layouts = layouts_;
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
                if (options.columns) _remember_layout(*options.columns);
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
    // A report loaded on its own starts a new set of statements.
    statement_request request;
    request.path = file_path;
    request.options = options;
    request.options.layouts.clear();
    statement_set_ = {std::move(request)};
    rates_.reset();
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
    if (working_ || !result) return;
    if (statement_set_.size() > 1) {
        // The statement chosen in the Statements tab, else the first that loaded.
        int index = statements->current_statement();
        if (index < 0 || static_cast<std::size_t>(index) >= result->statements.size() ||
            result->statements[static_cast<std::size_t>(index)].status != statement_info::state::loaded) {
            index = -1;
            for (std::size_t i = 0; i < result->statements.size() && index < 0; ++i)
                if (result->statements[i].status == statement_info::state::loaded) index = static_cast<int>(i);
        }
        if (index < 0) return;
        const auto k = static_cast<std::size_t>(index);
        column_choice read_with;
        read_with.picks = result->statements[k].source.columns;
        const QString name = QString("statement %1 of %2: %3")
                                 .arg(k + 1)
                                 .arg(statement_set_.size())
                                 .arg(shown_file_name(statement_set_[k].path));
        std::optional<load_options> chosen;
        try {
            chosen = _ask_for_columns(statement_set_[k].path, name, statement_set_[k].options, read_with);
        } catch (const std::exception& e) {
            dialogs_.message(root, severity::error, "Error loading file", QString::fromStdString(e.what()));
            return;
        }
        if (!chosen) return;
        std::vector<statement_request> requests = statement_set_;
        requests[k].options = std::move(*chosen);
        if (requests[k].options.columns) _remember_layout(*requests[k].options.columns);
        _load_set(std::move(requests));
        return;
    }
    if (loaded_path_.empty()) return;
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
    if (chosen->columns) _remember_layout(*chosen->columns);
    _show_column_choice_state();
    _load(loaded_path_, std::move(*chosen));
}

void App::use_detected_columns() {
    // The choice is not remembered for its headers either: those reports are detected again.
    if (chosen_columns_ && chosen_columns_->for_headers) {
        const auto& headers = chosen_columns_->for_headers;
        std::erase_if(layouts_, [&](const column_choice& l) { return l.for_headers == headers; });
        _save_layouts();
        statements->show_layouts(layouts_);
    }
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
    // A report of several statements was read with each one's own delimiter: the Statements tab
    // says which.
    if (!file_path.empty())
        delimiter_choice->show_loaded_with(
            result->delimiter, delimiter_detected,
            QString::fromStdString(loaded_source_note(result->delimiter, delimiter_detected, result->source)));
    else
        delimiter_choice->show_loaded_with(result->delimiter, delimiter_detected, "each statement its own");
    simulator_tab_->show_store_choices(loaded.stores);
    lbl_info->setText(QString("Loaded: %1 (dropped: %2)").arg(name).arg(result->dropped_rows));
    btn_export->setEnabled(true);
    _show_column_choice_state();
    _populate_tree(tree_summary, std::move(loaded.summary_view));
    _populate_tree(tree_detail_ext, std::move(loaded.detail_view));
    _populate_tree(tree_region, std::move(loaded.region_view));
    _populate_tree(tree_raw, std::move(loaded.raw_view));
    _take_filters(loaded);
    _take_insights(loaded);
    _show_statements();
    _show_currency_state();
}

void App::_show_currency_state() {
    // Royalties in several currencies added as they are: the status says so, beside the usual
    // words, until exchange rates are given on the Statements tab.
    if (!result || !result->currencies.mixed_unconverted()) return;
    lbl_info->setText(lbl_info->text() + QString::fromStdString(currency_status_suffix(result->currencies)));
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
