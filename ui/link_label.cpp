#include "ui/link_label.h"

#include <QMouseEvent>

namespace vantoro {

void link_label::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit pressed();
        return;
    }
    QLabel::mousePressEvent(event);
}

}  // namespace vantoro
