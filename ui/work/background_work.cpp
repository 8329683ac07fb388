#include "ui/work/background_work.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeySequence>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace vantoro {

namespace {

// How often the dialog reads the work's progress.
constexpr int poll_interval_ms = 50;
// The progress bar's steps over the whole work.
constexpr int bar_steps = 1000;

void show_progress(QProgressDialog& dialog, const progress_view& now) {
    const QString text = progress_label(now);
    if (dialog.labelText() != text) dialog.setLabelText(text);
    const int value = static_cast<int>(now.fraction * bar_steps);
    if (value > dialog.value()) dialog.setValue(value);
}

// While the progress dialog shows, the window's own widgets are disabled, so that the user acts
// only on the dialog. The window stays enabled (a disabled window would disable the dialog, which
// belongs to it) and no modality is used: a window blocked by a modal dialog never hears of the
// desktop's close button. The keyboard focus comes back where it was.
class window_held {
public:
    explicit window_held(QWidget* window) : focus_(window->focusWidget()) {
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || !child->isEnabled()) continue;
            child->setEnabled(false);
            held_.emplace_back(child);
        }
    }
    ~window_held() {
        for (const QPointer<QWidget>& child : held_)
            if (child) child->setEnabled(true);
        if (focus_ && focus_->isEnabled() && focus_->isVisible()) focus_->setFocus(Qt::OtherFocusReason);
    }
    window_held(const window_held&) = delete;
    window_held& operator=(const window_held&) = delete;

private:
    std::vector<QPointer<QWidget>> held_;
    QPointer<QWidget> focus_;
};

// Catches the window's close while the work runs and asks whether to stop it and quit.
class close_watch : public QObject {
public:
    close_watch(QWidget* window, std::function<bool()> ask, std::function<void()> on_quit)
        : window_(window), ask_(std::move(ask)), on_quit_(std::move(on_quit)) {
        window_->installEventFilter(this);
    }
    ~close_watch() override { window_->removeEventFilter(this); }

    bool quit() const { return quit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::Close) return false;
        event->ignore();
        // One question at a time; once the answer is yes, the window closes when the work ends.
        if (asking_ || quit_ || !ask_) return true;
        asking_ = true;
        const bool yes = ask_();
        asking_ = false;
        if (yes) {
            quit_ = true;
            on_quit_();
        }
        return true;
    }

private:
    QWidget* window_;
    std::function<bool()> ask_;
    std::function<void()> on_quit_;
    bool asking_ = false;
    bool quit_ = false;
};

}  // namespace

QString progress_label(const progress_view& now) {
    QString text = QString::fromStdString(now.stage);
    if (!now.count.empty()) text += "\n" + QString::fromStdString(now.count);
    return text;
}

background_outcome run_in_background(QWidget* window, const QString& title, weighted_progress& progress,
                                     const std::function<void(work_progress&)>& work,
                                     const background_settings& settings) {
    std::exception_ptr failure;
    std::atomic<bool> finished{false};
    QEventLoop loop;

    std::optional<window_held> held;  // set while the dialog shows
    QProgressDialog dialog(window);
    dialog.setObjectName("progress_dialog");
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::NonModal);
    // Shown and hidden here, not by the dialog's own guesses from its value.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(std::numeric_limits<int>::max());
    dialog.setRange(0, bar_steps);
    dialog.setValue(0);
    dialog.setLabelText(title);
    // QProgressDialog hides itself on Cancel; the dialog stays up, saying that the cancel was
    // heard, until the work stops (packing a large workbook cannot stop before the library
    // returns), and its button cannot be pressed twice.
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] {
        progress.request_cancel();
        dialog.setLabelText("Cancelling\u2026");
        if (auto* button = dialog.findChild<QPushButton*>()) button->setEnabled(false);
        if (held) dialog.show();
    });
    // Ctrl+Q on the dialog is Ctrl+Q on the window: it asks before quitting.
    auto* quit_keys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &dialog);
    QObject::connect(quit_keys, &QShortcut::activated, window, [window] { window->close(); });

    const close_watch closing(window, settings.ask_to_quit, [&] {
        progress.request_cancel();
        dialog.setLabelText("Stopping\u2026");
    });

    QElapsedTimer since_start;
    since_start.start();
    QTimer poll;
    poll.setInterval(poll_interval_ms);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (finished.load(std::memory_order_acquire)) return;
        if (!dialog.isVisible() && since_start.elapsed() >= settings.show_after_ms && !progress.cancel_requested()) {
            held.emplace(window);
            dialog.show();
        }
        if (dialog.isVisible() && !progress.cancel_requested()) show_progress(dialog, progress.view());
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

    // Until the dialog shows, user input stays queued (as during blocking work) while paint,
    // timer and close events are handled; once it shows, the window's widgets are disabled and
    // the user can reach Cancel.
    while (!finished.load(std::memory_order_acquire)) {
        QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
        if (!dialog.isVisible()) flags |= QEventLoop::ExcludeUserInputEvents;
        loop.processEvents(flags);
    }
    worker.join();
    poll.stop();
    dialog.hide();
    held.reset();
    if (closing.quit()) return {true, true};
    if (failure) std::rethrow_exception(failure);
    return {progress.cancel_requested(), false};
}

}  // namespace vantoro
