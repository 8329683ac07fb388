// A Cancel is answered at once: the progress dialog stays up saying "Cancelling…" until the work
// has stopped (packing a large workbook cannot stop before the library returns), and its button
// cannot be pressed again.
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "loaded_report_fixture.h"
#include "wait_until.h"

namespace vantoro::testing {
namespace {

class cancel_feedback : public loaded_report_test {
protected:
    void TearDown() override {
        released = true;  // never leave a worker waiting
        loaded_report_test::TearDown();
    }
    std::atomic<bool> released{false};
};

TEST_F(cancel_feedback, the_dialog_says_cancelling_until_the_work_stops) {
    load_good_report();
    app->progress_dialog_delay_ms = 0;
    // The work ignores the cancel for a while, as the workbook library's packing does.
    app->work_step_hook = [this](const std::string& step) {
        if (step != "processed") return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!released && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    bool pressed = false;
    bool seen_cancelling = false;
    bool button_disabled = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = root.findChild<QProgressDialog*>("progress_dialog");
        if (!dialog) return;
        if (!pressed) {
            if (!dialog->isVisible()) return;
            QPushButton* cancel = dialog->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            cancel->click();
            pressed = true;
            return;
        }
        // After the press, while the work goes on: still shown, saying so, nothing to press.
        if (!released && dialog->isVisible() && dialog->labelText() == QString::fromUtf8("Cancelling\u2026")) {
            seen_cancelling = true;
            button_disabled = !dialog->findChild<QPushButton*>()->isEnabled();
            released = true;
        }
    });
    watch.start();
    app->load_csv_from_path(write_file("other.csv", "Store Name,Sales Region,Sales Type,Units of Sold,"
                                                    "Final Royalty,Sales Period\nZeta,SG,Stream,10,1,2024-03\n"));
    watch.stop();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(seen_cancelling) << "the dialog hid or did not say that the cancel was heard";
    EXPECT_TRUE(button_disabled);
    expect_good_report_still_loaded("Loaded: good.csv (dropped: 0)");
}

}  // namespace
}  // namespace vantoro::testing
