// The window's modal dialogs and the browser, behind an interface that tests can answer.
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

namespace vantoro {

enum class severity { info, warning, error };

// Every modal dialog the window shows and every hand-over to the browser goes through one of
// these, so that a test can queue the answers instead of waiting on a real dialog.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The open-file dialog with one file-type filter (e.g. "CSV (*.csv)"); nullopt when cancelled.
    virtual std::optional<QString> open_file(QWidget* parent, const QString& filter) = 0;
    // The save-file dialog adding `default_suffix` (without the point) to a name typed without
    // one; no filter, no suggested name, no title of its own. nullopt when cancelled.
    virtual std::optional<QString> save_file(QWidget* parent, const QString& default_suffix) = 0;
    virtual void message(QWidget* parent, severity kind, const QString& title, const QString& text) = 0;
    // Hands `url` to the desktop's default browser; whether that worked.
    virtual bool open_url(const QUrl& url) = 0;
};

// The real dialogs: QFileDialog, QMessageBox and QDesktopServices.
class QtDialogs : public Dialogs {
public:
    std::optional<QString> open_file(QWidget* parent, const QString& filter) override;
    std::optional<QString> save_file(QWidget* parent, const QString& default_suffix) override;
    void message(QWidget* parent, severity kind, const QString& title, const QString& text) override;
    bool open_url(const QUrl& url) override;
};

// One QtDialogs for the whole program.
Dialogs& default_dialogs();

}  // namespace vantoro
