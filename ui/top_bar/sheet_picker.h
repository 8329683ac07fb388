// The "Sheet" list of the top bar: which sheet of a loaded workbook is read. It shows only while a
// workbook is loaded on its own; choosing another sheet asks for the workbook to be read again at
// that sheet.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QLabel;

namespace vantoro {

class sheet_picker : public QWidget {
    Q_OBJECT

public:
    explicit sheet_picker(QWidget* parent = nullptr);

    // Shows the list with `sheets` (workbook order), `current` chosen; with no sheets, hides it.
    // Says nothing through sheet_chosen().
    void show_sheets(const std::vector<std::string>& sheets, std::size_t current);

    QComboBox* list() const { return list_; }
    QLabel* label() const { return label_; }

signals:
    // The user chose the sheet called `name`, at `place` (0 is the first).
    void sheet_chosen(const QString& name, int place);

private:
    QLabel* label_;
    QComboBox* list_;
};

}  // namespace vantoro
