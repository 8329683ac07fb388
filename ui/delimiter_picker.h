// The "Delimiter" list of the top bar: "Auto" or a delimiter of the user's choosing for the next
// load, with a line edit for "Other…" and a small note of the delimiter detection found.
#pragma once

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vantoro {

class delimiter_picker : public QWidget {
    Q_OBJECT

public:
    explicit delimiter_picker(QWidget* parent = nullptr);

    // The delimiter for the next load; nullopt for "Auto", and for "Other…" until the line edit
    // holds one character.
    std::optional<char32_t> chosen() const { return chosen_; }

    // After a successful load with `delimiter`: with "Auto" (`detected`), the list's tooltip names
    // the detected delimiter. The note beside the list shows `note` (what the load detected, see
    // ui/logic/source_note.h), cut in the middle when the bar is short of room, and as its tooltip.
    void show_loaded_with(char32_t delimiter, bool detected, const QString& note);

    QComboBox* list() const { return list_; }
    QLineEdit* other_edit() const { return other_; }
    QLabel* note() const { return note_; }

signals:
    void choice_changed(std::optional<char32_t> delimiter);

private:
    void update_choice();

    QComboBox* list_;
    QLineEdit* other_;
    QLabel* note_;
    std::optional<char32_t> chosen_;
};

}  // namespace vantoro
