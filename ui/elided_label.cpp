#include "ui/elided_label.h"

#include <QPainter>
#include <QString>
#include <QStyle>

#include <algorithm>

namespace vantoro {

QSize elided_label::minimumSizeHint() const {
    const QSize full = QLabel::minimumSizeHint();
    const int few = fontMetrics().horizontalAdvance(QString("xxxx") + QChar(0x2026)) + contentsMargins().left() +
                    contentsMargins().right() + 2 * margin();
    return {std::min(full.width(), few), full.height()};
}

void elided_label::paintEvent(QPaintEvent* event) {
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (fontMetrics().horizontalAdvance(text()) <= area.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

}  // namespace vantoro
