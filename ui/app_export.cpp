// App's export button: asks where to save, writes the workbook on a worker thread behind a
// progress dialog, and confirms or says why it failed.
#include <iostream>
#include <new>

#include "export/workbook_writer.h"
#include "ui/app.h"
#include "ui/work/background_work.h"
#include "ui/export_messages.h"
#include "ui/file_names.h"
#include "ui/logic/progress_plan.h"
#include "ui/work/work_guard.h"

namespace vantoro {

void App::export_excel() {
    if (!result || working_) return;
    std::optional<QString> path = dialogs_.save_file(root, "xlsx");
    if (!path || path->isEmpty()) return;
    // The path's own bytes, whatever the name (ui/file_names.h); the messages show it readable.
    const std::string target = path_bytes(*path);
    const QString shown = shown_path(*path);
    QString reason;
    export_outcome outcome;
    bool saved = false;
    {
        const work_guard guard(working_);
        try {
            const result_bundle& bundle = *result;
            const auto before_writing = work_step_hook;
            // The sheets' writing moves the bar by the rows of all four tables.
            const std::uint64_t rows = bundle.store_summary.row_count() + bundle.detail_ext.row_count() +
                                       bundle.region.row_count() + bundle.df_cleaned.row_count();
            weighted_progress progress(export_plan(), rows);
            const background_outcome ended = run_in_background(
                root, "Exporting", progress,
                [&](work_progress& p) {
                    if (before_writing) before_writing("writing");
                    p.check_cancelled();
                    outcome = write_workbook(bundle, target, &p);
                },
                _work_settings("The workbook " + shown +
                               " is not written yet. Stop the export and quit Vantoro? A file already there "
                               "stays as it was."));
            // Cancel pressed just after the workbook was complete changes nothing: it is saved.
            if (ended.quit)
                quit_after_work_ = true;
            else
                saved = true;
        } catch (const work_cancelled&) {
            // The writer replaces no file when stopped; nothing to say.
        } catch (const std::bad_alloc&) {
            reason = "Not enough memory to write the workbook.";
        } catch (const std::exception& e) {
            reason = QString::fromStdString(e.what());
        }
    }
    if (quit_after_work_) {
        // The user is leaving: the export was stopped (or ended) on the way, nothing to say.
        _quit_if_asked();
        return;
    }
    if (!reason.isNull()) {
        std::cerr << "Export to " << target << " failed: " << reason.toStdString() << std::endl;
        dialogs_.message(root, severity::warning, "Export failed", export_failed_text(shown, reason));
        return;
    }
    if (saved) dialogs_.message(root, severity::info, "Saved", saved_text(shown, outcome.shortened_cells));
}

}  // namespace vantoro
