// The window's modal dialogs and the browser, behind an interface that tests can answer.
#pragma once

#include <QString>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "processing/load_options.h"
#include "processing/report_preview.h"
#include "processing/statements/statement_set.h"

class QWidget;

namespace vantoro {

enum class severity { info, warning, error };

// What the "Choose columns" dialog is shown for: one report, read as far as its first rows.
struct column_question {
    QString file_name;
    report_preview preview;
    // Picks to show instead of the preview's proposal, where they fit the preview's headers (the
    // choice in force, or the columns the loaded report was read with).
    std::optional<column_choice> shown_choice;
    // Reads the preview again with the header on another file line; throws processing_error
    // (or any other exception) when that line cannot be read.
    std::function<report_preview(std::size_t header_line)> read_at_line;
};

// The user's answer to the column dialog.
struct column_answer {
    // A pick for every statement column (nullopt: not in this report), for the headers read.
    column_choice columns;
    // The file line the header was read from.
    std::size_t header_line = 1;
};

// Every modal dialog the window shows and every hand-over to the browser goes through one of
// these, so that a test can queue the answers instead of waiting on a real dialog.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The open-file dialog with one file-type filter (e.g. "CSV (*.csv)"); nullopt when cancelled.
    // Paths from the file dialogs are as ui/file_names.h holds them: a name's bytes that are not
    // UTF-8 come back byte for byte through path_bytes().
    virtual std::optional<QString> open_file(QWidget* parent, const QString& filter) = 0;
    // The open-file dialog taking one file or several; empty when cancelled. By default the
    // one-file dialog.
    virtual std::vector<QString> open_files(QWidget* parent, const QString& filter) {
        std::optional<QString> one = open_file(parent, filter);
        if (!one || one->isEmpty()) return {};
        return {*one};
    }
    // The folder dialog; nullopt when cancelled (and by default).
    virtual std::optional<QString> open_folder(QWidget* parent) {
        (void)parent;
        return std::nullopt;
    }
    // The "Exchange rates" dialog: one rate for each of `currencies` to a currency the user
    // chooses, starting from `current`; nullopt when cancelled (and by default).
    virtual std::optional<exchange_rates> ask_exchange_rates(QWidget* parent, const std::vector<std::string>& currencies,
                                                             const std::optional<exchange_rates>& current) {
        (void)parent;
        (void)currencies;
        (void)current;
        return std::nullopt;
    }
    // The save-file dialog adding `default_suffix` (without the point) to a name typed without
    // one; no filter, no suggested name, no title of its own. nullopt when cancelled.
    virtual std::optional<QString> save_file(QWidget* parent, const QString& default_suffix) = 0;
    // The save-file dialog for a chart picture of type `suffix` ("png", "svg", "pdf"), offering
    // `suggested_name` with that ending and filtering by it; nullopt when cancelled. By default
    // the plain save_file() dialog with `suffix`.
    virtual std::optional<QString> save_chart_file(QWidget* parent, const QString& suggested_name,
                                                   const QString& suffix) {
        (void)suggested_name;
        return save_file(parent, suffix);
    }
    virtual void message(QWidget* parent, severity kind, const QString& title, const QString& text) = 0;
    // Hands `url` to the desktop's default browser; whether that worked.
    virtual bool open_url(const QUrl& url) = 0;
    // The "Choose columns" dialog for `question`; nullopt when cancelled.
    virtual std::optional<column_answer> choose_columns(QWidget* parent, const column_question& question) = 0;
    // Asked when the window is closed while a load or an export runs: `question` says what runs
    // and what stopping it means. True: stop it and quit; false (No, Escape): keep working. By
    // default the work goes on.
    virtual bool stop_work_and_quit(QWidget* parent, const QString& question) {
        (void)parent;
        (void)question;
        return false;
    }
};

// The real dialogs: QFileDialog, QMessageBox, QDesktopServices and column_choice_dialog.
class QtDialogs : public Dialogs {
public:
    std::optional<QString> open_file(QWidget* parent, const QString& filter) override;
    std::vector<QString> open_files(QWidget* parent, const QString& filter) override;
    std::optional<QString> open_folder(QWidget* parent) override;
    std::optional<exchange_rates> ask_exchange_rates(QWidget* parent, const std::vector<std::string>& currencies,
                                                     const std::optional<exchange_rates>& current) override;
    std::optional<QString> save_file(QWidget* parent, const QString& default_suffix) override;
    std::optional<QString> save_chart_file(QWidget* parent, const QString& suggested_name,
                                           const QString& suffix) override;
    void message(QWidget* parent, severity kind, const QString& title, const QString& text) override;
    bool open_url(const QUrl& url) override;
    std::optional<column_answer> choose_columns(QWidget* parent, const column_question& question) override;
    bool stop_work_and_quit(QWidget* parent, const QString& question) override;
};

// One QtDialogs for the whole program.
Dialogs& default_dialogs();

}  // namespace vantoro
