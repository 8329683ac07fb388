// What screen readers get from the window's content labels and from the About link.
#pragma once

#include <QString>

class QComboBox;
class QLabel;

namespace vantoro {

// Makes `label` a content label: a label whose text is the information itself (the status line,
// the calculator's result line). A screen reader then reads the label's current text as its name,
// every time it changes and exactly as shown (plain text, "&" kept), with `purpose` (for example
// "Status") as its description. The label shows its text as plain text, never as markup, since
// such texts carry file names.
void make_content_label(QLabel* label, const QString& purpose);

// Gives the list `list` the accessible name `name` for good. On Linux Qt names a combo box by its
// current item, so a screen reader would hear "Auto" where the list is the "Delimiter" list; a
// named list keeps `name` as its name and gives its current item as its value, with the usual
// children (the item list) and actions (open and close the list).
void make_named_list(QComboBox* list, const QString& name);

// Registers the accessible interfaces of content labels, named lists and link_label (role Link,
// with a press action) with Qt. make_content_label and make_named_list call it; calling it
// again does nothing.
void register_accessible_interfaces();

}  // namespace vantoro
