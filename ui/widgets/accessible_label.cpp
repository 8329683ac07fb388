#include "ui/widgets/accessible_label.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

#include <algorithm>

#include "ui/widgets/link_label.h"

namespace vantoro {

namespace {

// Marks a QLabel as a content label (a dynamic property, so the label stays a plain QLabel).
constexpr const char* content_label_property = "vantoro_content_label";
// Marks a QComboBox as a named list.
constexpr const char* named_list_property = "vantoro_named_list";

// A content label's accessible face. Qt's own label interface builds the name from the text
// with every "&" treated as a mnemonic marker and dropped ("R&D.csv" would be read "RD.csv"); a
// content label's text is data and is read as it is shown.
class content_label_accessible : public QAccessibleWidget {
public:
    explicit content_label_accessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        auto* label = static_cast<QLabel*>(widget());
        switch (t) {
            case QAccessible::Name:
            case QAccessible::Value:
                return label->text();
            case QAccessible::Description:
                return label->accessibleDescription();
            default:
                return QAccessibleWidget::text(t);
        }
    }
};

// The About link as a link: its name is the host it shows, and "press" opens it like a click.
class link_accessible : public QAccessibleWidget {
public:
    explicit link_accessible(link_label* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            static_cast<link_label*>(widget())->activate();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// A named list's accessible face: Qt's own combo box face, but named by its accessible name. Its
// value is the current item, given both as the Value text and through a read-only text
// interface: on Linux a screen reader asks the text interface of a list whose name is not its
// current item (Qt names a plain combo box by its item for that reason). The item list marks the
// current item selected (make_named_list keeps it so), which is how the choice reads as the
// list's selection.
class named_list_accessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit named_list_accessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface: the current item, read-only, with no selection and the cursor at 0.
    QString value() const { return text(QAccessible::Value); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString v = value();
        start = std::clamp(start, 0, static_cast<int>(v.size()));
        end = end < 0 ? static_cast<int>(v.size()) : std::clamp(end, start, static_cast<int>(v.size()));
        return v.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(value().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return list()->accessibleName();
            case QAccessible::Value:
                return list()->isEditable() ? list()->lineEdit()->text() : list()->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    // The item list, and the line edit of an editable list.
    int childCount() const override { return list()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(list()->view());
        if (index == 1 && list()->isEditable()) return QAccessible::queryAccessibleInterface(list()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == list()->view()) return 0;
        if (list()->isEditable() && child->object() == list()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = list()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (list()->view()->isVisible())
                list()->hidePopup();
            else
                list()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* interface_for(const QString&, QObject* object) {
    if (auto* link = qobject_cast<link_label*>(object)) return new link_accessible(link);
    auto* list = qobject_cast<QComboBox*>(object);
    if (list && list->property(named_list_property).toBool()) return new named_list_accessible(list);
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(content_label_property).toBool()) return new content_label_accessible(label);
    return nullptr;
}

}  // namespace

void register_accessible_interfaces() {
    static const bool registered = [] {
        QAccessible::installFactory(interface_for);
        return true;
    }();
    (void)registered;
}

void make_named_list(QComboBox* list, const QString& name) {
    register_accessible_interfaces();
    list->setProperty(named_list_property, true);
    list->setAccessibleName(name);
    // The item list selects the current item at all times, not only while it is open.
    const auto select_current = [list] {
        QItemSelectionModel* selection = list->view()->selectionModel();
        if (!selection) return;
        const QModelIndex current = list->model()->index(list->currentIndex(), list->modelColumn(), list->rootModelIndex());
        if (current.isValid())
            selection->select(current, QItemSelectionModel::ClearAndSelect);
        else
            selection->clearSelection();
    };
    QObject::connect(list, &QComboBox::currentIndexChanged, list, select_current);
    select_current();
}

void make_content_label(QLabel* label, const QString& purpose) {
    register_accessible_interfaces();
    label->setTextFormat(Qt::PlainText);
    label->setProperty(content_label_property, true);
    // With no fixed name Qt announces every setText as a change of the name.
    label->setAccessibleName(QString());
    label->setAccessibleDescription(purpose);
}

}  // namespace vantoro
