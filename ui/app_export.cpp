// App's export button: asks where to save, writes the workbook on a worker thread behind a
// progress dialog, and confirms or says why it failed.
#include <iostream>
#include <new>

#include "export/workbook_writer.h"
#include "ui/app.h"
#include "ui/background_work.h"
#include "ui/export_messages.h"
#include "ui/work_guard.h"

namespace vantoro {

void App::export_excel() {
    if (!result || working_) return;
    std::optional<QString> path = dialogs_.save_file(root, "xlsx");
    if (!path || path->isEmpty()) return;
    const work_guard guard(working_);
    const std::string target = path->toStdString();
    QString reason;
    export_outcome outcome;
    try {
        const result_bundle& bundle = *result;
        const auto before_writing = work_step_hook;
        // Cancel pressed just after the workbook was complete changes nothing: it is saved.
        (void)run_in_background(
            root, "Exporting",
            [&](work_progress& progress) {
                if (before_writing) before_writing("writing");
                progress.check_cancelled();
                outcome = write_workbook(bundle, target, &progress);
            },
            progress_dialog_delay_ms);
    } catch (const work_cancelled&) {
        return;  // the writer replaces no file when stopped; nothing to say
    } catch (const std::bad_alloc&) {
        reason = "Not enough memory to write the workbook.";
    } catch (const std::exception& e) {
        reason = QString::fromStdString(e.what());
    }
    if (!reason.isNull()) {
        std::cerr << "Export to " << target << " failed: " << reason.toStdString() << std::endl;
        dialogs_.message(root, severity::warning, "Export failed", export_failed_text(*path, reason));
        return;
    }
    dialogs_.message(root, severity::info, "Saved", saved_text(*path, outcome.shortened_cells));
}

}  // namespace vantoro
