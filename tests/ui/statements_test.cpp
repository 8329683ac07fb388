// Several statements in one window: loading them together, the Statements tab and its actions,
// the column dialog for one statement of several, remembered layouts, currencies and work sets.
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>

#include <gmock/gmock.h>

#include "report_texts.h"
#include "ui/columns/column_choice_dialog.h"
#include "ui/logic/drop_path.h"
#include "ui/statements/statements_tab.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Answers the exchange-rates dialog with queued rates.
class rates_dialogs : public FakeDialogs {
public:
    std::deque<std::optional<exchange_rates>> rate_answers;
    std::vector<std::vector<std::string>> rate_questions;
    std::optional<exchange_rates> ask_exchange_rates(QWidget*, const std::vector<std::string>& currencies,
                                                     const std::optional<exchange_rates>&) override {
        rate_questions.push_back(currencies);
        if (rate_answers.empty()) return std::nullopt;
        auto answer = rate_answers.front();
        rate_answers.pop_front();
        return answer;
    }
};

class statements : public window_test {
protected:
    void SetUp() override {
        DND_AVAILABLE = true;
        app.emplace(&root, rates, out);
    }

    std::vector<std::string> list_column(int column) const {
        std::vector<std::string> texts;
        QTableWidget* list = app->statements->list;
        for (int r = 0; r < list->rowCount(); ++r) texts.push_back(list->item(r, column)->text().toStdString());
        return texts;
    }

    std::string q1() { return write_file("q1.csv", std::string(report_header) + "Melodia,ID,Stream,100,1.50,2024-01\nSonora,MY,Download,5,2.00,2024-02\n"); }
    std::string q2() { return write_file("q2.csv", std::string(report_header) + "Melodia,ID,Stream,200,3.50,2024-04\nSonora,MY,Stream,n/a,1,2024-05\n"); }
    std::string all_rows() {
        return write_file("all.csv", std::string(report_header) +
                                         "Melodia,ID,Stream,100,1.50,2024-01\nSonora,MY,Download,5,2.00,2024-02\n"
                                         "Melodia,ID,Stream,200,3.50,2024-04\nSonora,MY,Stream,n/a,1,2024-05\n");
    }

    // The next column dialog is answered with what it proposes.
    void dialogs_accept_proposal() {
        rates.column_steps.push_back([](column_choice_dialog& dialog) {
            QTest::mouseClick(dialog.buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
    }

    rates_dialogs rates;
};

TEST_F(statements, several_statements_load_as_one_report_with_a_line_each) {
    const std::string one = all_rows();
    app->load_csv_from_path(one);
    const auto single_summary = model(app->tree_summary)->column_texts(3);
    ASSERT_EQ(app->statements->list->rowCount(), 1);
    EXPECT_EQ(list_column(0), std::vector<std::string>{"all.csv"});

    const std::string bad = write_file("notes.csv", "just,some,words\n1,2,3\n");
    app->load_statements({q1(), bad, q2()});
    EXPECT_EQ(app->lbl_info->text().toStdString(), "Loaded: 2 of 3 statements (dropped: 1)");
    EXPECT_EQ(model(app->tree_summary)->column_texts(3), single_summary);
    EXPECT_THAT(list_column(0), ElementsAre("q1.csv", "notes.csv", "q2.csv"));
    EXPECT_THAT(list_column(4), ElementsAre("2024-01 to 2024-02", "", "2024-04"));
    EXPECT_THAT(list_column(8)[1], StartsWith("Failed: Kolom hilang"));
    // Raw Preview says which statement each row came from.
    EXPECT_EQ(model(app->tree_raw)->headerData(0, Qt::Horizontal).toString().toStdString(), "Statement");
    EXPECT_THAT(model(app->tree_raw)->column_texts(0), ElementsAre("q1.csv", "q1.csv", "q2.csv"));
    // The Statements tab comes before Insights.
    EXPECT_EQ(app->tab_control->indexOf(app->tab_statements) + 1, app->tab_control->indexOf(app->tab_insights));

    // Removing the failing statement loads the other two again.
    app->remove_statement(1);
    EXPECT_EQ(app->lbl_info->text().toStdString(), "Loaded: 2 statements (dropped: 1)");
    EXPECT_EQ(app->loaded_statements().size(), 2u);
}

TEST_F(statements, the_column_dialog_names_the_statement_and_its_layout_is_remembered) {
    const std::string other_headers = "Period,Retailer,Territory,Usage,Plays,Net\n";
    const std::string q3 = write_file("q3.csv", other_headers + "2024-07,Melodia,ID,Stream,10,0.5\n");
    dialogs_accept_proposal();
    app->load_statements({q1(), q2(), q3});
    ASSERT_EQ(rates.column_questions.size(), 1u);
    EXPECT_EQ(rates.column_questions[0].file_name.toStdString(), "statement 3 of 3: q3.csv");
    EXPECT_EQ(app->lbl_info->text().toStdString(), "Loaded: 3 statements (dropped: 1)");
    ASSERT_EQ(app->remembered_layouts().size(), 1u);
    EXPECT_EQ(app->remembered_layouts()[0].for_headers,
              (std::vector<std::string>{"Period", "Retailer", "Territory", "Usage", "Plays", "Net"}));
    EXPECT_EQ(app->statements->layouts->count(), 1);

    // Next quarter's statement from the same distributor loads without a question; one with other
    // headers is asked about.
    const std::string q4 = write_file("q4.csv", other_headers + "2024-10,Sonora,MY,Stream,4,0.2\n");
    app->add_statements({q4});
    EXPECT_EQ(rates.column_questions.size(), 1u);
    EXPECT_EQ(app->lbl_info->text().toStdString(), "Loaded: 4 statements (dropped: 1)");
    EXPECT_THAT(list_column(1)[3], HasSubstr("remembered columns"));

    // Forgotten, the layout no longer applies.
    app->forget_layout(0);
    EXPECT_TRUE(app->remembered_layouts().empty());
    const std::string q5 = write_file("q5.csv", other_headers + "2025-01,Sonora,MY,Stream,4,0.2\n");
    app->load_csv_from_path(q5);  // the dialog is asked and cancelled (nothing queued)
    EXPECT_EQ(rates.column_questions.size(), 2u);
}

TEST_F(statements, remembered_layouts_last_across_windows_in_the_settings_file) {
    const QString settings = QDir(folder.path()).filePath("vantoro.ini");
    app->remember_layouts_in(settings);
    const std::string q3 = write_file("q3.csv", "Period,Retailer,Territory,Usage,Plays,Net\n2024-07,Melodia,ID,Stream,10,0.5\n");
    dialogs_accept_proposal();
    app->load_csv_from_path(q3);
    EXPECT_EQ(app->lbl_info->text().toStdString(), "Loaded: q3.csv (dropped: 0)");

    QWidget other_root;
    FakeDialogs other_dialogs;
    App next_run(&other_root, other_dialogs, out);
    next_run.remember_layouts_in(settings);
    ASSERT_EQ(next_run.remembered_layouts().size(), 1u);
    next_run.load_csv_from_path(q3);
    EXPECT_TRUE(other_dialogs.column_questions.empty());
    EXPECT_EQ(next_run.lbl_info->text().toStdString(), "Loaded: q3.csv (dropped: 0)");
}

TEST_F(statements, a_repeating_statement_is_left_out_until_kept_and_a_copy_is_left_out) {
    const std::string a = q1();
    const std::string copy = write_file("q1 copy.csv", std::string(report_header) + "Melodia,ID,Stream,100,1.50,2024-01\nSonora,MY,Download,5,2.00,2024-02\n");
    const std::string overlap = write_file("q1 again.csv", std::string(report_header) +
                                                               "Sonora,MY,Download,5,2.00,2024-02\nMelodia,ID,Stream,100,1.50,2024-01\n"
                                                               "Zeta,SG,Stream,1,1,2024-03\n");
    app->load_statements({a, copy, overlap});
    EXPECT_THAT(list_column(8)[1], "Left out: the same file as q1.csv");
    EXPECT_THAT(list_column(8)[2], "Left out until kept: 66% of its rows are in q1.csv");
    EXPECT_EQ(model(app->tree_summary)->rowCount(), 2);
    app->statements->select_statement(0);
    EXPECT_FALSE(app->statements->btn_keep->isEnabled());
    app->statements->select_statement(2);
    ASSERT_TRUE(app->statements->btn_keep->isEnabled());
    app->statements->btn_keep->click();
    EXPECT_THAT(list_column(8)[2], "Kept although 66% of its rows are in q1.csv");
    EXPECT_EQ(model(app->tree_summary)->rowCount(), 3);
}

TEST_F(statements, currencies_are_flagged_until_rates_are_given) {
    const std::string euros = write_file("eu.csv", "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty (EUR),Sales Period\nMelodia,ID,Stream,10,2,2024-01\n");
    const std::string dollars = write_file("us.csv", "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty (USD),Sales Period\nMelodia,ID,Stream,10,3,2024-02\n");
    app->load_statements({euros, dollars});
    QLabel* warning = app->statements->lbl_currency_warning;
    EXPECT_FALSE(warning->isHidden());
    EXPECT_THAT(warning->text().toStdString(), StartsWith("Royalties in EUR and USD are added as they are"));
    EXPECT_EQ(app->lbl_info->text().toStdString(),
              "Loaded: 2 statements (dropped: 0) \u00b7 2 currencies added unconverted (see Statements)");
    ASSERT_TRUE(app->statements->btn_rates->isEnabled());

    rates.rate_answers.push_back(exchange_rates{"USD", {{"EUR", 1.5}}});
    app->statements->btn_rates->click();
    ASSERT_EQ(rates.rate_questions.size(), 1u);
    EXPECT_THAT(rates.rate_questions[0], ElementsAre("EUR", "USD"));
    EXPECT_TRUE(warning->isHidden());
    EXPECT_EQ(app->lbl_info->text().toStdString(), "Loaded: 2 statements (dropped: 0)");
    EXPECT_EQ(app->result->currencies.converted_to, "USD");
    EXPECT_EQ(model(app->tree_summary)->text(0, 2), "6.0");  // 2 EUR x 1.5 + 3 USD
}

TEST_F(statements, several_dropped_files_and_a_dropped_folder_load_together) {
    const std::string a = q1(), b = q2();
    app->drop_csv(join_drop_list({a, b}));
    EXPECT_EQ(app->lbl_info->text().toStdString(), "Loaded: 2 statements (dropped: 1)");

    QDir(folder.path()).mkdir("year");
    const QString year = QDir(folder.path()).filePath("year");
    for (const char* name : {"b.csv", "a.CSV", ".hidden.csv", "notes.pdf"})
        std::ofstream(QDir(year).filePath(name).toStdString()) << report_header << name << ",ID,Stream,1,1,2024-01\n";
    EXPECT_EQ(App::statement_files_in(year.toStdString()).size(), 2u);
    app->drop_csv(join_drop_list({year.toStdString()}));
    EXPECT_EQ(app->lbl_info->text().toStdString(), "Loaded: 2 statements (dropped: 0)");
    EXPECT_THAT(list_column(0), ElementsAre("a.CSV", "b.csv"));
}

TEST_F(statements, a_work_set_saves_and_opens_again) {
    app->load_statements({q1(), q2()});
    const std::string set = QDir(folder.path()).filePath("year.vantoro").toStdString();
    rates.save_answers.push_back(QString::fromStdString(set));
    app->statements->btn_save_set->click();
    app->load_csv_from_path(all_rows());
    EXPECT_EQ(app->loaded_statements().size(), 1u);

    rates.open_answers.push_back(QString::fromStdString(set));
    app->statements->btn_open_set->click();
    EXPECT_EQ(app->lbl_info->text().toStdString(), "Loaded: 2 statements (dropped: 1)");
    EXPECT_EQ(app->loaded_statements().size(), 2u);
    EXPECT_TRUE(rates.messages.empty());
}

}  // namespace
}  // namespace vantoro::testing
