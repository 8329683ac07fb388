// Long work (a load, an export) on a worker thread while the window goes on painting, with a
// progress dialog that offers Cancel.
#pragma once

#include <QString>

#include <functional>

#include "processing/work_progress.h"

class QWidget;

namespace vantoro {

// The dialog's text for a progress snapshot: the stage, and on a second line the rows done of
// the rows in the stage ("120,000 of 1,000,000 rows") when the stage counts them.
QString progress_text(const work_progress::snapshot& now);

// Runs `work` on a worker thread and returns once it has ended, rethrowing whatever it threw
// (work_cancelled when the user cancelled and the work noticed). Meanwhile this thread runs the
// event loop: the window paints, while user input waits as it would during blocking work. When
// the work lasts longer than `show_after_ms`, a window-modal progress dialog over `window`
// (object name "progress_dialog", title `title`) shows the stage and rows and offers Cancel,
// which asks the work to stop; only then can the user act, and only on that dialog. Returns
// whether Cancel was pressed, which can happen just after the work's last check.
bool run_in_background(QWidget* window, const QString& title, const std::function<void(work_progress&)>& work,
                       int show_after_ms = 300);

}  // namespace vantoro
