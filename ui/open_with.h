// Opening a report named on the command line, as a file manager's "Open with" does.
#pragma once

#include <QStringList>

namespace vantoro {

class App;

// `argc` and `argv` are the program's command line as QApplication leaves them (Qt's own options
// such as -platform already taken out): the program, then report paths. They are loaded once the
// event loop runs (after the window is shown). One path loads through load_csv_from_path exactly
// like a path chosen in the open dialog (the ending is not checked, and a file that cannot be
// loaded shows the "Error loading file" dialog), or, when it ends with ".vantoro", opens that
// work set, or, when it is a folder, loads the statement files in it. Several paths load as one
// report of statements (load_statements). Empty arguments and arguments that begin with "-" (options) are skipped. Paths are taken as the
// bytes the system gave, so a name that is not UTF-8 opens too.
void load_from_command_line(App& app, int argc, char** argv);

// The same from `arguments` as QApplication::arguments() gives them, held as ui/file_names.h
// holds paths.
void load_from_arguments(App& app, const QStringList& arguments);

}  // namespace vantoro
