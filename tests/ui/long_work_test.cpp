// Loads and exports on the worker thread: the progress dialog and what it shows, Cancel, a
// failure at each step of a load, and no second piece of work while one runs.
#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <thread>

#include "loaded_report_fixture.h"
#include "report_texts.h"
#include "ui/work/background_work.h"
#include "ui/export_messages.h"

namespace vantoro::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

const char* const load_steps[] = {"processed", "summary view", "detail view", "region view", "raw view",
                                  "store list", "search index", "insights"};

class long_work : public loaded_report_test {
protected:
    void SetUp() override {
        loaded_report_test::SetUp();
        app->progress_dialog_delay_ms = 0;  // the dialog shows at the first look at the work
    }

    void TearDown() override {
        released = true;  // never leave a worker waiting
        loaded_report_test::TearDown();
    }

    // Makes the work wait at `step` until `released` (or 10 s have passed).
    void hold_at(const std::string& step) {
        app->work_step_hook = [this, step](const std::string& reached) {
            if (reached != step) return;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!released && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    }

    QProgressDialog* progress_dialog() { return root.findChild<QProgressDialog*>("progress_dialog"); }

    // Runs `work` (a load or an export) while watching, every 10 ms on the window's thread, for
    // the progress dialog: records its labels and, the first time it is seen, calls `on_seen`.
    void watch_while(const std::function<void()>& work, const std::function<void(QProgressDialog&)>& on_seen) {
        QTimer watch;
        watch.setInterval(10);
        bool seen = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QProgressDialog* dialog = progress_dialog();
            if (!dialog || !dialog->isVisible()) return;
            labels.push_back(dialog->labelText());
            titles.push_back(dialog->windowTitle());
            // Not modal, so that the window still hears its close button; the window's widgets
            // are held instead, so the user can act only on the dialog.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_FALSE(app->tab_control->isEnabled());
            EXPECT_FALSE(app->btn_load->isEnabled());
            if (seen) return;
            seen = true;
            on_seen(*dialog);
        });
        watch.start();
        work();
        watch.stop();
        EXPECT_TRUE(seen) << "the progress dialog never showed";
        EXPECT_TRUE(progress_dialog() == nullptr || !progress_dialog()->isVisible());
        EXPECT_TRUE(app->tab_control->isEnabled());
    }

    // Presses the dialog's Cancel button, then lets the work go on to notice it.
    void cancel_and_release(QProgressDialog& dialog) {
        QPushButton* cancel = dialog.findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        released = true;
    }

    std::atomic<bool> released{false};
    std::vector<QString> labels;
    std::vector<QString> titles;
};

TEST_F(long_work, a_long_load_shows_its_stages_keeps_the_window_busy_and_then_takes_the_report) {
    load_good_report();
    hold_at("summary view");
    const std::string path = write_file("other.csv", other_report_text);
    watch_while([&] { app->load_csv_from_path(path); },
                [&](QProgressDialog&) {
                    // Meanwhile neither a second load nor an export starts: no dialog is asked for
                    // (a file dialog without a queued answer would fail the test).
                    app->load_csv();
                    app->drop_csv(path);
                    app->export_excel();
                    app->load_csv_from_path(write_file("third.csv", other_report_text));
                    EXPECT_EQ(app->lbl_info->text(), "Loading: other.csv");
                    released = true;
                });
    EXPECT_THAT(labels, Contains(QString("Filling the tables")));
    EXPECT_THAT(titles, Contains(QString("Loading other.csv")));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.save_suffixes.empty());
    EXPECT_EQ(app->lbl_info->text(), "Loaded: other.csv (dropped: 0)");
    EXPECT_EQ(column_of(app->tree_raw, 1), std::vector<std::string>{"Zeta"});
}

TEST_F(long_work, a_short_load_never_shows_the_dialog) {
    app->progress_dialog_delay_ms = 300;
    bool shown = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (progress_dialog() && progress_dialog()->isVisible()) shown = true;
    });
    watch.start();
    load_good_report();
    EXPECT_FALSE(shown);
}

TEST_F(long_work, a_load_cancelled_at_any_step_keeps_the_previous_report_and_label) {
    for (const char* step : load_steps) {
        SCOPED_TRACE(step);
        dialogs.messages.clear();
        load_good_report();
        released = false;
        hold_at(step);
        watch_while([&] { app->load_csv_from_path(write_file("other.csv", other_report_text)); },
                    [&](QProgressDialog& dialog) { cancel_and_release(dialog); });
        EXPECT_TRUE(dialogs.messages.empty());
        expect_good_report_still_loaded("Loaded: good.csv (dropped: 0)");
        app->work_step_hook = nullptr;
    }
}

TEST_F(long_work, a_first_load_cancelled_leaves_the_window_as_it_started) {
    hold_at("processed");
    watch_while([&] { app->load_csv_from_path(write_file("other.csv", other_report_text)); },
                [&](QProgressDialog& dialog) { cancel_and_release(dialog); });
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->lbl_info->text(), "No file loaded");
    EXPECT_FALSE(app->result.has_value());
    EXPECT_EQ(app->data, nullptr);
    EXPECT_FALSE(app->btn_export->isEnabled());
    EXPECT_EQ(model(app->tree_summary)->columnCount(), 0);
    EXPECT_EQ(app->sim_store->count(), 0);
}

// A failure at any step of a load, running out of memory included, leaves the report loaded
// before in every part of the window, with one error dialog saying what went wrong.
TEST_F(long_work, a_failure_at_any_step_of_a_load_keeps_the_previous_report) {
    const std::string path = write_file("other.csv", other_report_text);
    for (const char* step : load_steps) {
        for (bool out_of_memory : {false, true}) {
            SCOPED_TRACE(std::string(step) + (out_of_memory ? ", out of memory" : ", failure"));
            dialogs.messages.clear();
            app->work_step_hook = nullptr;
            load_good_report();
            app->work_step_hook = [&](const std::string& reached) {
                if (reached != step) return;
                if (out_of_memory) throw std::bad_alloc();
                throw std::runtime_error("broken at " + reached);
            };
            app->load_csv_from_path(path);
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].kind, severity::error);
            EXPECT_EQ(dialogs.messages[0].title, "Error loading file");
            EXPECT_EQ(dialogs.messages[0].text, out_of_memory ? QString("Not enough memory to load this report.")
                                                              : QString("broken at ") + step);
            expect_good_report_still_loaded();
        }
    }
}

TEST_F(long_work, an_export_shows_its_dialog_and_a_cancelled_one_leaves_the_old_file) {
    load_good_report();
    const QString path = QDir(folder.path()).filePath("out.xlsx");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the workbook written before");
    }
    dialogs.save_answers.push_back(path);
    hold_at("writing");
    watch_while([&] { app->export_excel(); }, [&](QProgressDialog& dialog) {
        app->export_excel();  // a second export does not start: no save dialog is asked for
        app->load_csv();      // nor a load
        cancel_and_release(dialog);
    });
    EXPECT_THAT(titles, Contains(QString("Exporting")));
    EXPECT_TRUE(dialogs.messages.empty());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the workbook written before"));

    // Not cancelled, the same export replaces the file and says so.
    app->work_step_hook = nullptr;
    dialogs.save_answers.push_back(path);
    app->export_excel();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Saved");
    EXPECT_EQ(dialogs.messages[0].text, "Saved to " + path);
}

TEST_F(long_work, an_export_out_of_memory_says_so_in_the_export_failed_dialog) {
    load_good_report();
    const QString path = QDir(folder.path()).filePath("out.xlsx");
    dialogs.save_answers.push_back(path);
    app->work_step_hook = [](const std::string&) { throw std::bad_alloc(); };
    std::ostringstream err;
    std::streambuf* previous = std::cerr.rdbuf(err.rdbuf());
    app->export_excel();
    std::cerr.rdbuf(previous);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, severity::warning);
    EXPECT_EQ(dialogs.messages[0].title, "Export failed");
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), HasSubstr(path.toStdString()));
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), HasSubstr("Not enough memory"));
    EXPECT_EQ(err.str(), "Export to " + path.toStdString() + " failed: Not enough memory to write the workbook.\n");
    EXPECT_FALSE(QFile::exists(path));
}

TEST(saved_text, lists_the_shortened_cells_up_to_a_bound) {
    EXPECT_EQ(saved_text("/tmp/a.xlsx", {}), "Saved to /tmp/a.xlsx");
    EXPECT_EQ(saved_text("/tmp/a.xlsx", {"Store_Summary row 2, Sales Period", "Detail_Extended row 9, Sales Period"}),
              "Saved to /tmp/a.xlsx\n\nShortened to fit a cell:\nStore_Summary row 2, Sales Period\n"
              "Detail_Extended row 9, Sales Period");
    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i) many.push_back("line " + std::to_string(i));
    const QString text = saved_text("p", many, 20);
    EXPECT_TRUE(text.contains("\nline 19\n\u2026 and 5 more"));
    EXPECT_FALSE(text.contains("line 20"));
    EXPECT_TRUE(text.endsWith("\u2026 and 5 more"));
}

}  // namespace
}  // namespace vantoro::testing
