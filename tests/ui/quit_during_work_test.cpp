// Closing the window, or Ctrl+Q, while a load or an export runs: the window asks whether to stop
// the work and quit. No (or Escape) keeps working; yes stops the work, waits for it, leaves no
// file behind and closes the window.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "loaded_report_fixture.h"
#include "report_texts.h"

namespace vantoro::testing {
namespace {

using ::testing::HasSubstr;

class quit_during_work : public loaded_report_test {
protected:
    void SetUp() override {
        loaded_report_test::SetUp();
        app->progress_dialog_delay_ms = 0;
        load_good_report();
        show_window();
    }

    void TearDown() override {
        released = true;
        loaded_report_test::TearDown();
    }

    // Holds the work at `step` until `released`.
    void hold_at(const std::string& step) {
        app->work_step_hook = [this, step](const std::string& reached) {
            if (reached != step) return;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!released && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    }

    // Runs `work` and, once its progress dialog shows, `meanwhile` with it.
    void while_working(const std::function<void()>& work, const std::function<void(QProgressDialog&)>& meanwhile) {
        bool seen = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = root.findChild<QProgressDialog*>("progress_dialog");
            if (seen || !dialog || !dialog->isVisible()) return;
            seen = true;
            meanwhile(*dialog);
        });
        watch.start();
        work();
        watch.stop();
        EXPECT_TRUE(seen) << "the progress dialog never showed";
    }

    // The names in the test's folder.
    QStringList folder_entries() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot); }

    std::atomic<bool> released{false};
};

TEST_F(quit_during_work, closing_during_a_load_asks_no_keeps_loading_yes_stops_and_closes) {
    hold_at("summary view");
    const std::string path = write_file("other.csv", other_report_text);
    while_working([&] { app->load_csv_from_path(path); },
                  [&](QProgressDialog& dialog) {
                      // Nothing modal stands between the desktop's close button and the window.
                      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                      dialogs.quit_answers = {false};
                      EXPECT_FALSE(root.close());
                      EXPECT_TRUE(root.isVisible());
                      ASSERT_EQ(dialogs.quit_questions.size(), 1u);
                      EXPECT_THAT(dialogs.quit_questions[0].toStdString(), HasSubstr("other.csv"));
                      EXPECT_FALSE(dialog.wasCanceled());

                      // Ctrl+Q on the progress dialog asks the same; yes stops the load.
                      dialog.activateWindow();
                      EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
                      dialogs.quit_answers = {true};
                      QTest::keyClick(&dialog, Qt::Key_Q, Qt::ControlModifier);
                      EXPECT_EQ(dialogs.quit_questions.size(), 2u);
                      EXPECT_TRUE(root.isVisible());  // not before the work has ended
                      released = true;
                  });
    EXPECT_FALSE(root.isVisible());
    // Stopped: the load was not taken over, and nothing was said about it.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->lbl_info->text(), "Loaded: good.csv (dropped: 0)");
    EXPECT_EQ(app->result->df_cleaned.row_count(), 2u);
}

TEST_F(quit_during_work, closing_during_an_export_stops_it_without_a_file_and_closes_or_lets_it_finish) {
    const QString target = QDir(folder.path()).filePath("out.xlsx");
    const QStringList before = folder_entries();
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "yes" : "no");
        released = false;
        dialogs.messages.clear();
        hold_at("writing");
        dialogs.save_answers.push_back(target);
        while_working([&] { app->export_excel(); },
                      [&](QProgressDialog&) {
                          dialogs.quit_answers = {quit};
                          EXPECT_FALSE(root.close());
                          released = true;
                      });
        if (!quit) {
            // Kept working: saved and said so, the window still open.
            EXPECT_TRUE(root.isVisible());
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].title, "Saved");
            ASSERT_TRUE(QFile::remove(target));
            continue;
        }
        // Stopped: no workbook, no file left over, no "Saved", and the window closed.
        EXPECT_FALSE(root.isVisible());
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(folder_entries(), before);
    }
    EXPECT_THAT(dialogs.quit_questions.back().toStdString(), HasSubstr("out.xlsx"));
}

}  // namespace
}  // namespace vantoro::testing
