// The "Delimiter" list; the meaning of its items and texts lives in ui/logic/delimiter_choice.
#include "ui/top_bar/delimiter_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "ui/widgets/accessible_label.h"
#include "ui/widgets/elided_label.h"
#include "ui/logic/delimiter_choice.h"

namespace vantoro {

namespace {

QString qt_text(const std::string& text) { return QString::fromStdString(text); }

const QString auto_tooltip = "Delimiter for the next load; Auto detects it from the file.";

}  // namespace

delimiter_picker::delimiter_picker(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    label_ = new QLabel("&Delimiter", this);
    label_->setObjectName("lbl_delimiter");
    list_ = new QComboBox(this);
    list_->setObjectName("cmb_delimiter");
    make_named_list(list_, "Delimiter");
    list_->setToolTip(auto_tooltip);
    label_->setBuddy(list_);
    for (const std::string& item : delimiter_items()) list_->addItem(qt_text(item));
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

    // The entry and the note are placed by the window on a line of their own under the bar, where
    // a note of several parts and a refusal read whole, and where the entry coming and going
    // moves nothing on the bar (see note()).
    auto* note = new elided_label(this);
    note->setMinimumWidth(1);
    note_ = note;
    note_->setObjectName("lbl_delimiter_note");
    make_content_label(note_, "About the Delimiter list");

    row->addWidget(label_);
    row->addWidget(list_);

    connect(list_, &QComboBox::currentIndexChanged, this, [this] {
        const bool other = list_->currentText().toStdString() == delimiter_item_other;
        other_->setVisible(other);
        if (other) other_->setFocus();
        update_choice();
    });
    connect(other_, &QLineEdit::textChanged, this, [this] { update_choice(); });
}

void delimiter_picker::set_note(const QString& note, const QString& tooltip) {
    note_->setText(note);
    // The whole note stays at hand when the bar has no room for it.
    note_->setToolTip(tooltip);
}

void delimiter_picker::update_choice() {
    const std::string item = list_->currentText().toStdString();
    if (item == delimiter_item_other) {
        // Read from the entry's own UTF-16, where half of a character is still visible as such.
        const QString typed = other_->text();
        const typed_delimiter_reading reading =
            read_typed_delimiter(std::u16string_view(reinterpret_cast<const char16_t*>(typed.utf16()),
                                                     static_cast<std::size_t>(typed.size())));
        chosen_ = reading.delimiter;
        // Until the entry holds a character that can split a report, loads detect the delimiter;
        // the note says why.
        const QString refusal = qt_text(reading.refusal);
        if (!refusal.isEmpty() || showing_refusal_) set_note(refusal, refusal);
        showing_refusal_ = !refusal.isEmpty();
        other_->setAccessibleDescription(refusal);
    } else {
        chosen_ = delimiter_of_item(item);
        if (showing_refusal_) set_note(QString(), QString());
        showing_refusal_ = false;
    }
    emit choice_changed(chosen_);
}

void delimiter_picker::show_choice_kept(char32_t delimiter) {
    showing_refusal_ = false;
    set_note(qt_text(chosen_delimiter_note(delimiter)),
             "The delimiter chosen in this list is used for the next load too; Auto detects it again.");
}

void delimiter_picker::show_loaded_with(char32_t delimiter, bool detected, const QString& note) {
    showing_refusal_ = false;
    set_note(note, note);
    list_->setToolTip(detected ? auto_tooltip + "\nDetected in the last file: " + qt_text(delimiter_display_name(delimiter))
                               : auto_tooltip);
}

}  // namespace vantoro
