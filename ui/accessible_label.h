// What screen readers get from the window's content labels and from the About link.
#pragma once

#include <QString>

class QLabel;

namespace vantoro {

// Makes `label` a content label: a label whose text is the information itself (the status line,
// the calculator's result line). A screen reader then reads the label's current text as its name,
// every time it changes and exactly as shown (plain text, "&" kept), with `purpose` (for example
// "Status") as its description. The label shows its text as plain text, never as markup, since
// such texts carry file names.
void make_content_label(QLabel* label, const QString& purpose);

// Registers the accessible interfaces of content labels and of link_label (role Link, with a
// press action) with Qt. make_content_label calls it; calling it again does nothing.
void register_accessible_interfaces();

}  // namespace vantoro
