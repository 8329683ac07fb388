// The "Delimiter" list; the meaning of its items and texts lives in ui/logic/delimiter_choice.
#include "ui/delimiter_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/elided_label.h"
#include "ui/logic/delimiter_choice.h"

namespace vantoro {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

const QString auto_tooltip = "Delimiter for the next load; Auto detects it from the file.";

}  // namespace

delimiter_picker::delimiter_picker(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    list_ = new QComboBox(this);
    list_->setObjectName("cmb_delimiter");
    list_->setAccessibleName("Delimiter");
    list_->setToolTip(auto_tooltip);
    for (const std::string& item : delimiter_items()) list_->addItem(qt(item));
    list_->setCurrentIndex(0);

    // A character for "Other…": shown only while that item is chosen. Characters that cannot be
    // typed are written as their code ("U+001F").
    other_ = new QLineEdit(this);
    other_->setObjectName("edt_other_delimiter");
    other_->setAccessibleName("Other delimiter");
    other_->setPlaceholderText("one character or U+001F");
    other_->setMaxLength(8);
    // Files dropped anywhere but on the drop label are not taken, not even as text here.
    other_->setAcceptDrops(false);
    other_->setFixedWidth(other_->fontMetrics().horizontalAdvance("U+0000000") + 12);
    other_->hide();

    // The note gives way before the top bar's buttons do.
    note_ = new elided_label(this);
    note_->setObjectName("lbl_delimiter_note");
    note_->setAccessibleName("Delimiter note");

    row->addWidget(list_);
    row->addWidget(other_);
    row->addWidget(note_);

    connect(list_, &QComboBox::currentIndexChanged, this, [this] {
        const bool other = list_->currentText().toStdString() == delimiter_item_other;
        other_->setVisible(other);
        if (other) other_->setFocus();
        update_choice();
    });
    connect(other_, &QLineEdit::textChanged, this, [this] { update_choice(); });
}

void delimiter_picker::update_choice() {
    const std::string item = list_->currentText().toStdString();
    if (item == delimiter_item_other) {
        chosen_ = typed_delimiter(other_->text().toStdString());
        // Until the entry holds one character, loads detect the delimiter; the note says so.
        note_->setText(chosen_ || other_->text().isEmpty() ? QString() : "type one character");
    } else {
        chosen_ = delimiter_of_item(item);
    }
    emit choice_changed(chosen_);
}

void delimiter_picker::show_loaded_with(char32_t delimiter, bool detected, const QString& note) {
    note_->setText(note);
    // The whole note stays at hand when the bar has no room for it.
    note_->setToolTip(note);
    list_->setToolTip(detected ? auto_tooltip + "\nDetected in the last file: " + qt(delimiter_display_name(delimiter))
                               : auto_tooltip);
}

}  // namespace vantoro
