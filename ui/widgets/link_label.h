// A label that acts as a link, for the About tab's web address: a press of the first mouse
// button, or Enter, Return or Space while it has the keyboard focus, activates it. It takes the
// focus with Tab and draws the style's focus frame while it has it.
#pragma once

#include <QLabel>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace vantoro {

class link_label : public QLabel {
    Q_OBJECT

public:
    explicit link_label(const QString& text, QWidget* parent = nullptr);

    // What every way of activating the link ends in: emits pressed().
    void activate();

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vantoro
