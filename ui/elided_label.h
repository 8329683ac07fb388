// A one-line label that yields room: narrower than its text, it shows the text cut in the middle
// with "…" instead of widening its row. text() stays the whole text.
#pragma once

#include <QLabel>

namespace vantoro {

class elided_label : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    // A few characters: the row may squeeze the label down to them.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantoro
