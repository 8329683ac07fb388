// The view every table tab shows its table in: read-only rows one line of text high, whole rows
// selected, headings that take clicks. What fills and sorts it is the tab's (table_tab.h).
#pragma once

#include <QString>

class QTableView;
class QWidget;

namespace vantoro {

// A new empty view on `parent` (a display_table_model behind it), named for screen readers after
// `parent`'s accessible name.
// A cell's tooltip shows wrapped (wrapped_tooltip() of the model's plain text), so that a long
// text stays on the screen.
QTableView* make_table_view(QWidget* parent);

// `text` as a tooltip that wraps at the tooltip's width: rich text, escaped, blanks kept.
QString wrapped_tooltip(const QString& text);

}  // namespace vantoro
