// The "Delimiter" list of the top bar: "Auto" or a delimiter of the user's choosing for the next
// load, behind its visible label ("Delimiter", Alt+D), with a line edit for "Other…", and a
// note: what the last load detected, the choice kept after a failed load, or why the text typed
// for "Other…" is no delimiter. Screen readers read the note as its text.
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
    // the detected delimiter. The note shows `note` (what the load detected, see
    // ui/logic/source_note.h), and as its tooltip.
    void show_loaded_with(char32_t delimiter, bool detected, const QString& note);

    // After a failed load with the delimiter the user chose, which stays in force for the next
    // load: the note says so ("chosen: ;").
    void show_choice_kept(char32_t delimiter);

    QLabel* label() const { return label_; }
    QComboBox* list() const { return list_; }
    QLineEdit* other_edit() const { return other_; }
    // The entry for "Other…" and the note are not in the picker's row: the window lays them out,
    // on a line of their own under the bar, as wide as the window, so that the note reads whole.
    QLabel* note() const { return note_; }

signals:
    void choice_changed(std::optional<char32_t> delimiter);

private:
    void update_choice();
    void set_note(const QString& note, const QString& tooltip);

    QLabel* label_;
    QComboBox* list_;
    QLineEdit* other_;
    QLabel* note_;
    std::optional<char32_t> chosen_;
    // Whether the note says why the text typed for "Other…" is no delimiter.
    bool showing_refusal_ = false;
};

}  // namespace vantoro
