// App's export button: asks where to save, writes the workbook and confirms.
#include <iostream>

#include "export/workbook_writer.h"
#include "ui/app.h"

namespace vantoro {

void App::export_excel() {
    if (!result) return;
    std::optional<QString> path = dialogs_.save_file(root, "xlsx");
    if (!path || path->isEmpty()) return;
    try {
        write_workbook(*result, path->toStdString());
    } catch (const std::exception& e) {
        // A failed export shows nothing in the window; the reason goes to standard error.
        std::cerr << "Export to " << path->toStdString() << " failed: " << e.what() << std::endl;
        return;
    }
    dialogs_.message(root, severity::info, "Saved", "Saved to " + *path);
}

}  // namespace vantoro
