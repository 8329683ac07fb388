// Opening a report named on the command line, as a file manager's "Open with" does.
#pragma once

#include <QStringList>

namespace vantoro {

class App;

// `arguments` is the program's command line as QApplication leaves it (Qt's own options such as
// -platform already taken out): the program, then an optional report path. When a non-empty
// path is there, it is loaded once the event loop runs (after the window is shown), through
// load_csv_from_path exactly like a path chosen in the open dialog: the ending is not checked,
// and a file that cannot be loaded shows the "Error loading file" dialog. Further arguments are
// ignored.
void load_from_arguments(App& app, const QStringList& arguments);

}  // namespace vantoro
