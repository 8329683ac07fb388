#include "ui/widgets/view_keyboard.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ui/widgets/cell_roles.h"
#include "ui/logic/tab_separated.h"

namespace vantoro {

view_keyboard::view_keyboard(QTableView* view, sort_function sort)
    : QObject(view), view_(view), sort_(std::move(sort)) {
    // Tab and Shift+Tab leave the table for the next and previous widget, as in the usual desktop
    // tables; the arrow keys move from cell to cell.
    view_->setTabKeyNavigation(false);
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    view_->horizontalHeader()->viewport()->installEventFilter(this);
}

void view_keyboard::copy_selection() {
    const QAbstractItemModel* model = view_->model();
    if (!model) return;
    QModelIndexList cells = view_->selectionModel() ? view_->selectionModel()->selectedIndexes() : QModelIndexList();
    if (cells.isEmpty() && view_->currentIndex().isValid()) cells.append(view_->currentIndex());
    if (cells.isEmpty()) return;

    // Rows and columns in the order the view shows them.
    const QHeaderView* rows_header = view_->verticalHeader();
    const QHeaderView* columns_header = view_->horizontalHeader();
    std::map<int, std::map<int, std::string>> by_row;  // visual row -> visual column -> text
    for (const QModelIndex& cell : cells) {
        // The whole text: a long cell is painted cut, but copied as it is.
        QVariant whole = model->data(cell, whole_text_role);
        const QString text = (whole.isValid() ? whole : model->data(cell, Qt::DisplayRole)).toString();
        by_row[rows_header->visualIndex(cell.row())][columns_header->visualIndex(cell.column())] = text.toStdString();
    }
    std::vector<std::vector<std::string>> rows;
    for (auto& [row, columns] : by_row) {
        std::vector<std::string>& out = rows.emplace_back();
        for (auto& [column, text] : columns) out.push_back(std::move(text));
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(tab_separated(rows)));
}

bool view_keyboard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->matches(QKeySequence::Copy)) {
            copy_selection();
            return true;
        }
        if (mods == Qt::AltModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            const int column = current_column();
            if (column >= 0) sort_(column, key->key() == Qt::Key_Down);
            return true;
        }
        if ((key->key() == Qt::Key_Menu && mods == Qt::NoModifier) ||
            (key->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
            open_menu(current_column(), keyboard_menu_position());
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::ContextMenu) {
        auto* menu_event = static_cast<QContextMenuEvent*>(event);
        if (watched == view_->horizontalHeader()->viewport()) {
            open_menu(view_->horizontalHeader()->logicalIndexAt(menu_event->pos()), menu_event->globalPos());
            return true;
        }
        if (watched == view_ || watched == view_->viewport()) {
            if (menu_event->reason() == QContextMenuEvent::Mouse && watched == view_->viewport()) {
                const QModelIndex at = view_->indexAt(menu_event->pos());
                open_menu(at.isValid() ? at.column() : -1, menu_event->globalPos());
            } else {
                open_menu(current_column(), keyboard_menu_position());
            }
            return true;
        }
    }
    return false;
}

int view_keyboard::current_column() const {
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? current.column() : -1;
}

QPoint view_keyboard::keyboard_menu_position() const {
    const QModelIndex current = view_->currentIndex();
    const QRect cell = current.isValid() ? view_->visualRect(current) : QRect();
    const QPoint local = cell.isValid() ? cell.bottomLeft() : QPoint(0, 0);
    return view_->viewport()->mapToGlobal(local);
}

void view_keyboard::open_menu(int column, const QPoint& global_pos) {
    const QAbstractItemModel* model = view_->model();
    const bool has_column = model && column >= 0 && column < model->columnCount();
    auto* menu = new QMenu(view_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName("view_menu");
    if (has_column) {
        const QString heading = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        menu->setTitle(heading);
        menu->setAccessibleName(heading);
    }
    QAction* ascending = menu->addAction("Sort ascending", this, [this, column] { sort_(column, false); });
    QAction* descending = menu->addAction("Sort descending", this, [this, column] { sort_(column, true); });
    ascending->setEnabled(has_column);
    descending->setEnabled(has_column);
    menu->addSeparator();
    QAction* copy = menu->addAction("Copy", this, [this] { copy_selection(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(view_->currentIndex().isValid() ||
                     (view_->selectionModel() && view_->selectionModel()->hasSelection()));
    menu->popup(global_pos);
}

}  // namespace vantoro
