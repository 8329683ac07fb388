// Long work (a load, an export) on a worker thread while the window goes on painting, with a
// progress dialog that offers Cancel, and a close of the window that asks before it stops the
// work.
#pragma once

#include <QString>

#include <functional>

#include "ui/logic/progress_plan.h"

class QWidget;

namespace vantoro {

// The dialog's text for a moment of the work: the stage in the user's words and, on a second
// line, its count ("48 of 147 MB read") when it counts something.
QString progress_label(const progress_view& now);

struct background_settings {
    // How long the work runs before its progress dialog shows.
    int show_after_ms = 300;
    // Asked when the window is closed (or Ctrl+Q pressed) while the work runs: whether to stop
    // the work and quit. Without it such a close is refused.
    std::function<bool()> ask_to_quit;
};

struct background_outcome {
    // Cancel was pressed, which can happen just after the work's last check.
    bool cancelled = false;
    // The user chose to stop the work and quit: the work was asked to stop and has ended; what it
    // made or threw is dropped, and the caller closes the window once it is done.
    bool quit = false;
};

// Runs `work` on a worker thread, reporting to `progress`, and returns once it has ended,
// rethrowing whatever it threw (work_cancelled when the user cancelled and the work noticed),
// unless the user chose to quit meanwhile. Meanwhile this thread runs the event loop: the window
// paints, while user input waits as it would during blocking work. When the work lasts longer
// than settings.show_after_ms, a progress dialog over `window` (object name "progress_dialog",
// title `title`) shows the stage, its count and one bar for the whole work (see
// weighted_progress), and offers Cancel, which asks the work to stop. While it shows, the window's
// widgets are disabled, so the user can act only on the dialog, yet the window itself takes a
// close: closing it, or Ctrl+Q on it or on the dialog, asks settings.ask_to_quit, and yes asks
// the work to stop as Cancel does, waits for it, and reports quit.
background_outcome run_in_background(QWidget* window, const QString& title, weighted_progress& progress,
                                     const std::function<void(work_progress&)>& work,
                                     const background_settings& settings = {});

}  // namespace vantoro
