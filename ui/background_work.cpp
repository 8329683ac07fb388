#include "ui/background_work.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace vantoro {

namespace {

// How often the dialog reads the work's progress.
constexpr int poll_interval_ms = 50;
// The progress bar's steps when the stage's total is known.
constexpr int bar_steps = 1000;

QString grouped(std::uint64_t n) {
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QChar(','));
    return digits;
}

void show_progress(QProgressDialog& dialog, const work_progress::snapshot& now) {
    const QString text = progress_text(now);
    if (dialog.labelText() != text) dialog.setLabelText(text);
    if (now.total == 0) {
        dialog.setRange(0, 0);  // a busy bar: the stage does not know its size
        return;
    }
    dialog.setRange(0, bar_steps);
    const std::uint64_t done = std::min(now.done, now.total);
    dialog.setValue(static_cast<int>(done * bar_steps / now.total));
}

}  // namespace

QString progress_text(const work_progress::snapshot& now) {
    QString text = QString::fromStdString(now.stage);
    if (now.total > 0)
        text += QString("\n%1 of %2 rows").arg(grouped(std::min(now.done, now.total)), grouped(now.total));
    else if (now.done > 0)
        text += QString("\n%1 rows").arg(grouped(now.done));
    return text;
}

bool run_in_background(QWidget* window, const QString& title, const std::function<void(work_progress&)>& work,
                       int show_after_ms) {
    work_progress progress;
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    QEventLoop loop;

    QProgressDialog dialog(window);
    dialog.setObjectName("progress_dialog");
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    // Shown and hidden here, not by the dialog's own guesses from its value.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(std::numeric_limits<int>::max());
    dialog.setRange(0, 0);
    dialog.setLabelText(title);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] {
        progress.request_cancel();
        dialog.setLabelText("Cancelling\u2026");
    });

    QElapsedTimer since_start;
    since_start.start();
    QTimer poll;
    poll.setInterval(poll_interval_ms);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished.load(std::memory_order_acquire)) return;
        if (!dialog.isVisible() && since_start.elapsed() >= show_after_ms && !progress.cancel_requested())
            dialog.show();
        if (dialog.isVisible() && !progress.cancel_requested()) show_progress(dialog, progress.read());
    });
    poll.start();

    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        finished.store(true, std::memory_order_release);
        // Wakes the waiting loop below at once instead of at the next poll.
        QMetaObject::invokeMethod(&loop, [] {}, Qt::QueuedConnection);
    });

    // Until the dialog shows, user input stays queued (as during blocking work) while paint and
    // timer events are handled; once it shows, its window modality keeps input off the window
    // and lets the user reach Cancel.
    while (!finished.load(std::memory_order_acquire)) {
        QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
        if (!dialog.isVisible()) flags |= QEventLoop::ExcludeUserInputEvents;
        loop.processEvents(flags);
    }
    worker.join();
    poll.stop();
    dialog.hide();
    if (failure) std::rethrow_exception(failure);
    return progress.cancel_requested();
}

}  // namespace vantoro
