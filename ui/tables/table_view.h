// The view every table tab shows its table in: read-only rows one line of text high, whole rows
// selected, headings that take clicks. What fills and sorts it is the tab's (table_tab.h).
#pragma once

class QTableView;
class QWidget;

namespace vantoro {

// A new empty view on `parent` (a display_table_model behind it), named for screen readers after
// `parent`'s accessible name.
QTableView* make_table_view(QWidget* parent);

}  // namespace vantoro
