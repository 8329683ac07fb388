// The window's keyboard shortcuts, active wherever the focus is inside the window.
#pragma once

namespace vantoro {

class App;

// Ctrl+O loads a report (as the load button does); Ctrl+S and Ctrl+E export (as the export
// button does, so nothing happens before a load); Ctrl+Q closes the window; Ctrl+Tab and
// Ctrl+PgDown go to the next tab, Ctrl+Shift+Tab and Ctrl+PgUp to the previous one, wrapping
// around at the ends. The shortcuts belong to the root window and live as long as it.
void install_keyboard_shortcuts(App& app);

}  // namespace vantoro
