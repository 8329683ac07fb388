// The real dialogs.
#include "ui/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/columns/column_choice_dialog.h"
#include "ui/file_names.h"
#include "ui/statements/exchange_rates_dialog.h"

namespace vantoro {

std::optional<QString> QtDialogs::open_file(QWidget* parent, const QString& filter) {
    // As a URL, which keeps every byte of the name (a path string would not).
    const QUrl url = QFileDialog::getOpenFileUrl(parent, QString(), QUrl(), filter, nullptr, {}, {"file"});
    QString path = path_from_url(url);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::vector<QString> QtDialogs::open_files(QWidget* parent, const QString& filter) {
    std::vector<QString> paths;
    for (const QUrl& url : QFileDialog::getOpenFileUrls(parent, QString(), QUrl(), filter, nullptr, {}, {"file"})) {
        QString path = path_from_url(url);
        if (!path.isEmpty()) paths.push_back(std::move(path));
    }
    return paths;
}

std::optional<QString> QtDialogs::open_folder(QWidget* parent) {
    const QUrl url = QFileDialog::getExistingDirectoryUrl(parent, QString(), QUrl(), QFileDialog::ShowDirsOnly, {"file"});
    QString path = path_from_url(url);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<exchange_rates> QtDialogs::ask_exchange_rates(QWidget* parent, const std::vector<std::string>& currencies,
                                                            const std::optional<exchange_rates>& current) {
    exchange_rates_dialog dialog(currencies, current, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.answer();
}

std::optional<QString> QtDialogs::save_file(QWidget* parent, const QString& default_suffix) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
    return path_from_url(dialog.selectedUrls().front());
}

void QtDialogs::message(QWidget* parent, severity kind, const QString& title, const QString& text) {
    switch (kind) {
        case severity::info: QMessageBox::information(parent, title, text); break;
        case severity::warning: QMessageBox::warning(parent, title, text); break;
        case severity::error: QMessageBox::critical(parent, title, text); break;
    }
}

bool QtDialogs::open_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::optional<QString> QtDialogs::save_chart_file(QWidget* parent, const QString& suggested_name,
                                                  const QString& suffix) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilter(QString("%1 (*.%2)").arg(suffix.toUpper(), suffix));
    dialog.selectFile(suggested_name + "." + suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
    return path_from_url(dialog.selectedUrls().front());
}

std::optional<column_answer> QtDialogs::choose_columns(QWidget* parent, const column_question& question) {
    column_choice_dialog dialog(question, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.answer();
}

bool QtDialogs::stop_work_and_quit(QWidget* parent, const QString& question) {
    // No is the default and Escape's answer: the work goes on.
    return QMessageBox::question(parent, "Quit Vantoro", question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

Dialogs& default_dialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

}  // namespace vantoro
