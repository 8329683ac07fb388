// The keyboard and context menu of a table view: copying cells and sorting without the mouse.
#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QEvent;
class QTableView;

namespace vantoro {

// Watches one table view (its cells and its heading row) and adds:
// - Ctrl+C (the platform's Copy keys): the selected cells, or the current cell when nothing is
//   selected, as tab-separated text on the clipboard, rows in view order, each cell's whole text
//   (whole_text_role, ui/widgets/cell_roles.h) even where the view paints it cut;
// - Alt+Up / Alt+Down on a cell: sort by that cell's column ascending / descending;
// - a context menu, from the Menu key or Shift+F10 on a cell (for its column) or from a right
//   click on a heading or a cell: "Sort ascending", "Sort descending" and "Copy".
// Tab and Shift+Tab leave the view (the arrow keys move inside it). Sorting goes through `sort`,
// the same call a heading click makes. A model without whole_text_role is copied through its
// DisplayRole, so any model serves.
class view_keyboard : public QObject {
    Q_OBJECT

public:
    using sort_function = std::function<void(int column, bool reverse)>;

    // Installs itself on `view`, its viewport and its heading row; `view` owns it.
    view_keyboard(QTableView* view, sort_function sort);

    // Puts the selected cells on the clipboard (see above).
    void copy_selection();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the menu for `column` (-1: none) at `global_pos`, without blocking.
    void open_menu(int column, const QPoint& global_pos);
    // The column of the current cell and where a keyboard-opened menu appears.
    int current_column() const;
    QPoint keyboard_menu_position() const;

    QTableView* view_;
    sort_function sort_;
};

}  // namespace vantoro
