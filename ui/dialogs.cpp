// The real dialogs.
#include "ui/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/columns/column_choice_dialog.h"

namespace vantoro {

std::optional<QString> QtDialogs::open_file(QWidget* parent, const QString& filter) {
    QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogs::save_file(QWidget* parent, const QString& default_suffix) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

void QtDialogs::message(QWidget* parent, severity kind, const QString& title, const QString& text) {
    switch (kind) {
        case severity::info: QMessageBox::information(parent, title, text); break;
        case severity::warning: QMessageBox::warning(parent, title, text); break;
        case severity::error: QMessageBox::critical(parent, title, text); break;
    }
}

bool QtDialogs::open_url(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::optional<column_answer> QtDialogs::choose_columns(QWidget* parent, const column_question& question) {
    column_choice_dialog dialog(question, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.answer();
}

Dialogs& default_dialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

}  // namespace vantoro
