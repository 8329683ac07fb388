#include "ui/widgets/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QString>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace vantoro {

QSize elided_label::minimumSizeHint() const {
    const QSize full = QLabel::minimumSizeHint();
    const int few = fontMetrics().horizontalAdvance(QString("xxxx") + QChar(0x2026)) + contentsMargins().left() +
                    contentsMargins().right() + 2 * margin();
    return {std::min(full.width(), few), full.height()};
}

QSize elided_label::sizeHint() const {
    const QSize text = QLabel::sizeHint();
    return preferred_width_ > 0 ? QSize(preferred_width_, text.height()) : text;
}

void elided_label::set_preferred_width(int width) {
    if (width == preferred_width_) return;
    preferred_width_ = width;
    updateGeometry();
}

QRect elided_label::text_area() const { return contentsRect().adjusted(margin(), margin(), -margin(), -margin()); }

bool elided_label::is_cut() const { return fontMetrics().horizontalAdvance(text()) > text_area().width(); }

bool elided_label::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (is_cut())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void elided_label::paintEvent(QPaintEvent* event) {
    const QRect area = text_area();
    if (!is_cut()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

}  // namespace vantoro
