// The "Encoding" list; the meaning of its items lives in ui/logic/encoding_choice.
#include "ui/top_bar/encoding_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/widgets/accessible_label.h"
#include "ui/logic/encoding_choice.h"

namespace vantoro {

encoding_picker::encoding_picker(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    label_ = new QLabel("E&ncoding", this);
    label_->setObjectName("lbl_encoding");
    list_ = new QComboBox(this);
    list_->setObjectName("cmb_encoding");
    make_named_list(list_, "Encoding");
    list_->setToolTip("Text encoding for the next load; Auto detects it from the file.");
    for (const std::string& item : encoding_items()) list_->addItem(QString::fromStdString(item));
    list_->setCurrentIndex(0);
    label_->setBuddy(list_);

    row->addWidget(label_);
    row->addWidget(list_);

    connect(list_, &QComboBox::currentIndexChanged, this, [this] {
        chosen_ = encoding_of_item(list_->currentText().toStdString());
        emit choice_changed(chosen_);
    });
}

}  // namespace vantoro
