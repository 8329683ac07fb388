// The "Calc Simulator" tab driven through its widgets.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <limits>

#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class simulator : public window_test {
protected:
    void load(report_table detail) {
        app->result = bundle_with_detail(std::move(detail));
        app->data = &app->result->df_cleaned;
        app->populate_simulator_options();
    }

    static std::vector<std::string> choices(QComboBox* box) {
        std::vector<std::string> out;
        for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
        return out;
    }

    // Chooses `text` in a list the way a user does: the list's activation signal fires.
    static void choose(QComboBox* box, const QString& text) {
        int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }

    void type_units(const QString& units) {
        app->sim_units->clear();
        QTest::keyClicks(app->sim_units, units);
    }

    void press_hitung() { QTest::mouseClick(app->btn_calculate, Qt::LeftButton); }

    std::string last_title() const {
        return dialogs.messages.empty() ? "" : dialogs.messages.back().title.toStdString();
    }
};

TEST_F(simulator, starts_empty_with_the_three_rate_choices) {
    EXPECT_EQ(app->sim_store->count(), 0);
    EXPECT_EQ(app->sim_type->count(), 0);
    EXPECT_EQ(app->sim_region->count(), 0);
    EXPECT_TRUE(app->sim_units->text().isEmpty());
    EXPECT_THAT(choices(app->sim_rate), ElementsAre("Avg Royalty", "Higher Royalty", "Lower Royalty"));
    EXPECT_EQ(app->sim_rate->currentText(), "Avg Royalty");
    EXPECT_EQ(app->lbl_result->text(), "Hasil: -");
    EXPECT_EQ(app->lbl_result->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

TEST_F(simulator, computes_the_result_line_from_typed_units_and_the_chosen_rate) {
    load(detail_table({" Store A ", "Store A", "Store B"}, {"STREAM", "DOWNLOAD", "STREAM"}, {"ID", "MY", "ID"},
                      {0.0034567891, 0.0125, 1.0}));
    EXPECT_THAT(choices(app->sim_store), ElementsAre("Store A", "Store B"));
    EXPECT_EQ(app->sim_store->currentText(), "");

    choose(app->sim_store, "Store A");
    EXPECT_EQ(out.str(), "STORE: Store A\nROWS: 2\n");
    EXPECT_THAT(choices(app->sim_type), ElementsAre("DOWNLOAD", "STREAM"));
    EXPECT_THAT(choices(app->sim_region), ElementsAre("ID", "MY"));
    EXPECT_EQ(app->sim_type->currentText(), "");

    choose(app->sim_type, "STREAM");
    choose(app->sim_region, "ID");
    type_units("1500");
    press_hitung();
    EXPECT_EQ(app->lbl_result->text(), QString::fromUtf8("Hasil: 1,500 × 0.003457 = 5.19"));

    choose(app->sim_type, "DOWNLOAD");
    choose(app->sim_region, "MY");
    choose(app->sim_rate, "Lower Royalty");
    type_units("1e3");
    press_hitung();
    EXPECT_EQ(app->lbl_result->text(), QString::fromUtf8("Hasil: 1,000 × 0.011250 = 11.25"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(simulator, unreadable_units_give_the_error_dialog_before_any_lookup) {
    press_hitung();  // empty units, nothing loaded
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, severity::error);
    EXPECT_EQ(dialogs.messages[0].title, "Error");

    type_units("100");
    press_hitung();  // readable units, nothing loaded
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].title, "Error");
    EXPECT_THAT(dialogs.messages[1].text.toStdString(), HasSubstr("No report"));

    load(detail_table({"S"}, {"A"}, {"X"}, {2.0}));
    choose(app->sim_store, "S");
    choose(app->sim_type, "A");
    choose(app->sim_region, "X");
    type_units("1,000");
    press_hitung();
    EXPECT_EQ(last_title(), "Error");
    EXPECT_THAT(dialogs.messages.back().text.toStdString(), HasSubstr("1,000"));
    EXPECT_EQ(app->lbl_result->text(), "Hasil: -");  // the label keeps its text
}

TEST_F(simulator, a_combination_no_row_has_gives_the_warning) {
    load(detail_table({"S", "S"}, {"A", "B"}, {"X", "Y"}, {1.0, 2.0}));
    type_units("10");
    press_hitung();  // nothing chosen yet
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].kind, severity::warning);
    EXPECT_EQ(dialogs.messages[0].title, "Data tidak ditemukan");
    EXPECT_EQ(dialogs.messages[0].text, "Kombinasi data tidak ada.");

    choose(app->sim_store, "S");
    EXPECT_THAT(choices(app->sim_type), ElementsAre("A", "B"));
    EXPECT_THAT(choices(app->sim_region), ElementsAre("X", "Y"));
    choose(app->sim_type, "A");
    choose(app->sim_region, "Y");
    press_hitung();
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(last_title(), "Data tidak ditemukan");
    EXPECT_EQ(app->lbl_result->text(), "Hasil: -");

    choose(app->sim_region, "X");
    press_hitung();
    EXPECT_EQ(app->lbl_result->text(), QString::fromUtf8("Hasil: 10 × 1.000000 = 10.00"));
}

TEST_F(simulator, missing_store_and_region_cells) {
    load(detail_table({std::nullopt, "R"}, {"A", "A"}, {"X", std::nullopt}, {4.0, 1.0}));
    EXPECT_THAT(choices(app->sim_store), ElementsAre("R", "nan"));
    choose(app->sim_store, "R");
    EXPECT_TRUE(choices(app->sim_region).empty());  // its only region is missing
    choose(app->sim_store, "nan");
    choose(app->sim_type, "A");
    choose(app->sim_region, "X");
    type_units("2.5");
    choose(app->sim_rate, "Avg Royalty");
    press_hitung();
    EXPECT_EQ(app->lbl_result->text(), QString::fromUtf8("Hasil: 2 × 4.000000 = 10.00"));
}

TEST_F(simulator, a_new_load_empties_the_lists_but_keeps_their_shown_texts_units_and_rate) {
    load(detail_table({"S"}, {"A"}, {"X"}, {2.0}));
    choose(app->sim_store, "S");
    choose(app->sim_type, "A");
    choose(app->sim_region, "X");
    choose(app->sim_rate, "Higher Royalty");
    type_units("3");
    press_hitung();
    const QString line = app->lbl_result->text();

    load(detail_table({"S", "T"}, {"A", "A"}, {"X", "X"}, {5.0, 6.0}));
    EXPECT_EQ(app->sim_store->currentText(), "");
    EXPECT_EQ(app->sim_type->count(), 0);
    EXPECT_EQ(app->sim_region->count(), 0);
    EXPECT_EQ(app->sim_type->placeholderText(), "A");  // still shown, greyed
    EXPECT_EQ(app->sim_units->text(), "3");
    EXPECT_EQ(app->sim_rate->currentText(), "Higher Royalty");
    EXPECT_EQ(app->lbl_result->text(), line);

    press_hitung();  // the store list was reset, so the stale choice finds nothing
    EXPECT_EQ(last_title(), "Data tidak ditemukan");
    choose(app->sim_store, "S");  // a new store choice clears the shown type and region
    EXPECT_EQ(app->sim_type->placeholderText(), "");
    choose(app->sim_type, "A");
    choose(app->sim_region, "X");
    press_hitung();
    EXPECT_EQ(app->lbl_result->text(), QString::fromUtf8("Hasil: 3 × 5.500000 = 16.50"));
}

TEST_F(simulator, only_a_users_choice_runs_the_store_handler) {
    load(detail_table({"S"}, {"A"}, {"X"}, {2.0}));
    app->sim_store->setCurrentIndex(0);  // a change made by the program
    EXPECT_TRUE(out.str().empty());
    EXPECT_EQ(app->sim_type->count(), 0);
    show_window();
    app->sim_store->setCurrentIndex(-1);
    app->sim_store->setFocus();
    QTest::keyClick(app->sim_store, Qt::Key_Down);  // a choice made with the keyboard
    EXPECT_EQ(out.str(), "STORE: S\nROWS: 1\n");
    EXPECT_THAT(choices(app->sim_type), ElementsAre("A"));
}

}  // namespace
}  // namespace vantoro::testing
