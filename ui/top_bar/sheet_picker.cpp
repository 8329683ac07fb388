#include "ui/top_bar/sheet_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/widgets/accessible_label.h"

namespace vantoro {

sheet_picker::sheet_picker(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The gap to what follows is part of the picker, so a hidden picker leaves none.
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(4);

    label_ = new QLabel("&Sheet", this);
    label_->setObjectName("lbl_sheet");
    list_ = new QComboBox(this);
    list_->setObjectName("cmb_sheet");
    make_named_list(list_, "Sheet");
    list_->setToolTip("The sheet of the loaded workbook that is read; choose another to read that one.");
    // Long sheet names show cut rather than widening the bar; the open list shows them whole.
    list_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list_->setMinimumContentsLength(12);
    label_->setBuddy(list_);
    row->addWidget(label_);
    row->addWidget(list_);

    // Only the user's choice reads the workbook again, not the list being filled.
    connect(list_, &QComboBox::activated, this, [this](int place) { emit sheet_chosen(list_->itemText(place), place); });
    hide();
}

void sheet_picker::show_sheets(const std::vector<std::string>& sheets, std::size_t current) {
    list_->clear();
    for (const std::string& name : sheets) list_->addItem(QString::fromStdString(name));
    if (current < sheets.size()) list_->setCurrentIndex(static_cast<int>(current));
    setVisible(!sheets.empty());
}

}  // namespace vantoro
