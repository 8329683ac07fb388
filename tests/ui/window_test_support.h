// Shared pieces of the window tests: dialogs that answer from a queue, a window fixture, report
// files in a temporary folder and hand-built result bundles.
#pragma once

#include <QDir>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "processing/report_table.h"
#include "processing/result_bundle.h"
#include "ui/app.h"
#include "ui/columns/column_choice_dialog.h"
#include "ui/dialogs.h"
#include "ui/widgets/display_table_model.h"
#include "ui/drag_and_drop.h"

namespace vantoro::testing {

struct shown_message {
    severity kind;
    QString title;
    QString text;
};

// Records every dialog and browser hand-over; file dialogs answer from queues. A file dialog
// asked with an empty queue fails the test and answers "cancelled", so no test ever blocks.
// The column dialog is the real one, shown without a modal loop and handed to the next queued
// step, which may read it, change it and press OK or Cancel; what the dialog then holds is the
// answer. With no step queued it is cancelled, as a user who closes it would.
class FakeDialogs : public Dialogs {
public:
    std::deque<std::optional<QString>> open_answers;
    std::deque<std::optional<QString>> save_answers;
    std::vector<QString> open_filters;
    std::vector<QString> save_suffixes;
    std::vector<shown_message> messages;
    std::vector<QUrl> opened_urls;
    bool browser_result = true;
    std::deque<std::function<void(column_choice_dialog&)>> column_steps;
    std::vector<column_question> column_questions;
    // Answers to "stop the work and quit?", and the questions asked; asked with an empty queue,
    // the test fails and the work goes on.
    std::deque<bool> quit_answers;
    std::vector<QString> quit_questions;

    std::optional<QString> open_file(QWidget*, const QString& filter) override {
        open_filters.push_back(filter);
        return next(open_answers, "open");
    }
    std::optional<QString> save_file(QWidget*, const QString& default_suffix) override {
        save_suffixes.push_back(default_suffix);
        return next(save_answers, "save");
    }
    void message(QWidget*, severity kind, const QString& title, const QString& text) override {
        messages.push_back({kind, title, text});
    }
    bool open_url(const QUrl& url) override {
        opened_urls.push_back(url);
        return browser_result;
    }
    bool stop_work_and_quit(QWidget*, const QString& question) override {
        quit_questions.push_back(question);
        if (quit_answers.empty()) {
            ADD_FAILURE() << "asked whether to quit without a queued answer";
            return false;
        }
        const bool answer = quit_answers.front();
        quit_answers.pop_front();
        return answer;
    }
    std::optional<column_answer> choose_columns(QWidget* parent, const column_question& question) override {
        column_questions.push_back(question);
        if (column_steps.empty()) return std::nullopt;
        column_choice_dialog dialog(question, parent);
        dialog.show();
        const auto step = std::move(column_steps.front());
        column_steps.pop_front();
        step(dialog);
        if (dialog.result() != QDialog::Accepted) return std::nullopt;
        return dialog.answer();
    }

private:
    static std::optional<QString> next(std::deque<std::optional<QString>>& answers, const char* dialog) {
        if (answers.empty()) {
            ADD_FAILURE() << "the " << dialog << " dialog was shown without a queued answer";
            return std::nullopt;
        }
        std::optional<QString> answer;
        answer.swap(answers.front());
        answers.pop_front();
        return answer;
    }
};

// A window on its own root, with fake dialogs and captured diagnostics.
class window_test : public ::testing::Test {
protected:
    void SetUp() override {
        DND_AVAILABLE = true;
        app.emplace(&root, dialogs, out);
    }

    // Writes `text` to a file of that name in a fresh temporary folder and returns its path.
    std::string write_file(const std::string& name, const std::string& text) {
        std::string path = QDir(folder.path()).filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Shows the window and lets Qt lay it out, for tests that click at positions.
    void show_window() {
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    }

    // Brings the tab of `tree` to the front and clicks heading `col` with the mouse.
    void click_heading(QTableView* tree, int col) {
        app->tab_control->setCurrentWidget(tree->parentWidget());
        QHeaderView* header = tree->horizontalHeader();
        QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    static display_table_model* model(QTableView* tree) { return static_cast<display_table_model*>(tree->model()); }

    // The display texts of one column of a view, top to bottom.
    static std::vector<std::string> column_of(QTableView* tree, int col) { return model(tree)->column_texts(col); }

    QTemporaryDir folder;
    FakeDialogs dialogs;
    std::ostringstream out;
    QWidget root;
    std::optional<App> app;
};

using texts = std::vector<std::optional<std::string>>;

// A detail table in the column order processing gives it.
inline report_table detail_table(const texts& stores, const texts& types, const texts& regions,
                                 const std::vector<double>& avg) {
    std::vector<double> higher, lower;
    for (double a : avg) {
        higher.push_back(a * 1.1);
        lower.push_back(a * 0.9);
    }
    report_table t;
    t.add_column("Store Name", column::from_texts(stores));
    t.add_column("Sales Type", column::from_texts(types));
    t.add_column("Sales Period", column::from_texts(texts(stores.size(), std::string("2024-01"))));
    t.add_column("Sales Region", column::from_texts(regions));
    t.add_column("Avg Royalty", column::numbers(avg));
    t.add_column("Higher Royalty", column::numbers(higher));
    t.add_column("Lower Royalty", column::numbers(lower));
    return t;
}

// A result bundle whose detail table is `detail` and whose other tables are small but complete.
inline result_bundle bundle_with_detail(report_table detail) {
    result_bundle b;
    b.detail_ext = std::move(detail);
    b.store_summary.add_column("Store Name", column::from_texts({std::string("S")}));
    for (const char* name : {"Total_Units", "Total_Royalty", "Avg_Royalty_Per_Play", "Est_Low", "Est_High"})
        b.store_summary.add_column(name, column::numbers({1.0}));
    b.store_summary.add_column("Sales Period", column::from_texts({std::string("2024-01")}));
    b.region.add_column("Sales Region", column::from_texts({std::string("X")}));
    for (const char* name : {"Total_Units", "Total_Royalty", "Avg_Royalty_Per_Play"})
        b.region.add_column(name, column::numbers({1.0}));
    b.region.add_column("Sales Period", column::from_texts({std::string("2024-01")}));
    for (const char* name : {"Store Name", "Sales Region", "Sales Type", "Sales Period"})
        b.df_cleaned.add_column(name, column::from_texts({std::string("x")}));
    b.df_cleaned.add_column("Units of Sold", column::numbers({1.0}));
    b.df_cleaned.add_column("Final Royalty", column::numbers({1.0}));
    return b;
}

}  // namespace vantoro::testing
