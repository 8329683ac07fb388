#include "ui/widgets/link_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "ui/widgets/accessible_label.h"

namespace vantoro {

link_label::link_label(const QString& text, QWidget* parent) : QLabel(text, parent) {
    register_accessible_interfaces();
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
}

void link_label::activate() { emit pressed(); }

void link_label::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        activate();
        return;
    }
    QLabel::mousePressEvent(event);
}

void link_label::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        if (!event->isAutoRepeat()) activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void link_label::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

}  // namespace vantoro
