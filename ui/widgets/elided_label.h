// A one-line label that yields room: narrower than its text, it shows the text cut in the middle
// with "…" instead of widening its row. text() stays the whole text, and so does the tooltip of
// a cut text when the label has no tooltip of its own.
#pragma once

#include <QLabel>

namespace vantoro {

class elided_label : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    // A few characters: the row may squeeze the label down to them.
    QSize minimumSizeHint() const override;
    // The width set by set_preferred_width() when there is one, otherwise the text's.
    QSize sizeHint() const override;

    // Asks for `width` pixels whatever the text (0: the text's width), so that the widgets beside
    // the label keep their places when its text changes.
    void set_preferred_width(int width);

    // Whether the label is too narrow for its text, which it then shows cut.
    bool is_cut() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect text_area() const;

    int preferred_width_ = 0;
};

}  // namespace vantoro
