// A label that reports presses of the first mouse button, for the About tab's web link.
#pragma once

#include <QLabel>

class QMouseEvent;

namespace vantoro {

class link_label : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace vantoro
