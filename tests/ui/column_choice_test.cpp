// Loading a statement whose columns the resolver does not recognise: the "Choose columns" dialog
// after such a load fails, the choice kept for later reports with the same headers, the Columns
// button, the Encoding list and the note of what a load detected.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <gmock/gmock.h>

#include <map>

#include "loaded_report_fixture.h"
#include "processing/columns/column_proposal.h"
#include "ui/top_bar/delimiter_picker.h"
#include "ui/top_bar/encoding_picker.h"
#include "ui/logic/delimiter_choice.h"
#include "ui/logic/header_line_text.h"
#include "visible_text.h"

namespace vantoro::testing {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A distributor's statement: no header the resolver knows, no sales type, and a gross amount
// beside the net one.
constexpr const char* statement_header = "Retailer,Territory,Quantity,Net Revenue,Gross Revenue,Sale Month\n";
constexpr const char* statement_rows =
    "Spotify,ID,100,12.5,25,2024-01\n"
    "Apple Music,MY,50,20,40,2024-02\n"
    "Spotify,ID,10,1.5,3,2024-01\n";

using royalties = std::map<std::string, std::string>;

class column_choice : public loaded_report_test {
protected:
    std::string statement(const std::string& name = "statement.csv") {
        return write_file(name, std::string(statement_header) + statement_rows);
    }

    // Store -> Total_Royalty as the Store Summary shows it.
    royalties royalty_per_store() const {
        royalties out;
        const std::vector<std::string> stores = column_of(app->tree_summary, 0);
        const std::vector<std::string> totals = column_of(app->tree_summary, 2);
        for (std::size_t i = 0; i < stores.size() && i < totals.size(); ++i) out[stores[i]] = totals[i];
        return out;
    }

    // Queues a dialog answer: optionally one list changed, then OK or Cancel.
    void answer_columns(QDialogButtonBox::StandardButton button, const char* column = nullptr,
                        const char* header = nullptr) {
        dialogs.column_steps.push_back([=](column_choice_dialog& dialog) {
            if (column) {
                QComboBox* list = dialog.list_for(column);
                ASSERT_NE(list, nullptr);
                const int i = list->findText(header);
                ASSERT_GE(i, 0) << header;
                list->setCurrentIndex(i);
            }
            QTest::mouseClick(dialog.buttons()->button(button), Qt::LeftButton);
        });
    }

    // The dialog's lists as they were first shown, per statement column.
    std::map<std::string, QString> shown_lists;
    void record_lists_then(QDialogButtonBox::StandardButton button) {
        dialogs.column_steps.push_back([this, button](column_choice_dialog& dialog) {
            for (const std::string& column : statement_columns())
                shown_lists[column] = dialog.list_for(column)->currentText();
            QTest::mouseClick(dialog.buttons()->button(button), Qt::LeftButton);
        });
    }

    // Whether the Columns button says a column choice is in force; its menu then offers to drop it.
    bool choice_in_force() const {
        const bool chosen = app->btn_columns->menu() != nullptr;
        EXPECT_EQ(visible_text(app->btn_columns->text()), chosen ? "Columns: chosen" : "Columns\u2026");
        EXPECT_EQ(app->act_detected_columns->isEnabled(), chosen);
        if (chosen) {
            EXPECT_TRUE(app->btn_columns->isEnabled());
        }
        return chosen;
    }
};

TEST_F(column_choice, an_unknown_statement_asks_for_its_columns_and_loads_with_the_proposal) {
    record_lists_then(QDialogButtonBox::Ok);
    app->load_csv_from_path(statement());

    ASSERT_EQ(dialogs.column_questions.size(), 1u);
    EXPECT_EQ(dialogs.column_questions[0].file_name, "statement.csv");
    EXPECT_EQ(shown_lists, (std::map<std::string, QString>{{"Store Name", "Retailer"},
                                                           {"Sales Region", "Territory"},
                                                           {"Sales Type", "Not in this report"},
                                                           {"Units of Sold", "Quantity"},
                                                           {"Final Royalty", "Net Revenue"},
                                                           {"Sales Period", "Sale Month"}}));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->lbl_info->text(), "Loaded: statement.csv (dropped: 0)");
    EXPECT_EQ(royalty_per_store(), (royalties{{"Apple Music", "20.0"}, {"Spotify", "14.0"}}));
    EXPECT_THAT(column_of(app->tree_raw, 3), Each(std::string("NOT_IN_REPORT")));
    EXPECT_TRUE(app->btn_export->isEnabled());
    EXPECT_TRUE(choice_in_force());
}

TEST_F(column_choice, a_column_changed_in_the_dialog_is_the_one_read) {
    answer_columns(QDialogButtonBox::Ok, "Final Royalty", "Gross Revenue");
    app->load_csv_from_path(statement());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(royalty_per_store(), (royalties{{"Apple Music", "40.0"}, {"Spotify", "28.0"}}));
    EXPECT_EQ(app->sim_store->count(), 2);
}

TEST_F(column_choice, cancel_keeps_the_previous_report_and_shows_the_failure_as_without_the_dialog) {
    load_good_report();
    struct failing_case {
        const char* name;
        std::string text;
        const char* message_start;
    };
    const failing_case cases[] = {
        {"unknown.csv", std::string(statement_header) + statement_rows, "Kolom hilang: "},
        {"no_period.csv", "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty\na,b,c,1,2\n",
         "CSV harus memiliki kolom 'Sales Period'."},
    };
    for (const failing_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write_file(c.name, c.text);
        // The text the failure gives without any dialog.
        std::string without_dialog;
        try {
            process_file(path);
            ADD_FAILURE() << "the report loads";
        } catch (const processing_error& e) {
            EXPECT_TRUE(e.columns_not_found);
            without_dialog = load_failure_text(e, std::nullopt, header_line_text(path, {}));
        }
        dialogs.messages.clear();
        dialogs.column_questions.clear();
        answer_columns(QDialogButtonBox::Cancel);
        app->load_csv_from_path(path);

        EXPECT_EQ(dialogs.column_questions.size(), 1u);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].kind, severity::error);
        EXPECT_EQ(dialogs.messages[0].title, "Error loading file");
        EXPECT_EQ(dialogs.messages[0].text.toStdString(), without_dialog);
        EXPECT_THAT(without_dialog, StartsWith(c.message_start));
        expect_good_report_still_loaded();
        EXPECT_FALSE(choice_in_force());
    }
}

TEST_F(column_choice, reports_that_load_today_or_fail_for_other_reasons_show_no_column_dialog) {
    load_good_report();
    app->load_csv_from_path(write_file("other.csv", "Store Name,Sales Region,Sales Type,Units of Sold,Final "
                                                    "Royalty,Sales Period\nZeta,SG,Stream,10,1,2024-03\n"));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->lbl_info->text(), "Loaded: other.csv (dropped: 0)");
    EXPECT_FALSE(app->result->source.columns_chosen);

    app->load_csv_from_path(folder.path().toStdString() + "/no such report.csv");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Error loading file");
    EXPECT_EQ(app->lbl_info->text(), "Load failed");

    EXPECT_TRUE(dialogs.column_questions.empty());
    EXPECT_FALSE(choice_in_force());
}

TEST_F(column_choice, the_choice_is_kept_for_reports_with_the_same_headers_only) {
    answer_columns(QDialogButtonBox::Ok, "Final Royalty", "Gross Revenue");
    app->load_csv_from_path(statement());
    ASSERT_TRUE(choice_in_force());

    // Same headers, other rows: read with the choice, no dialog.
    app->load_csv_from_path(write_file("march.csv", std::string(statement_header) + "Deezer,SG,5,1,2,2024-03\n"));
    EXPECT_EQ(dialogs.column_questions.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(royalty_per_store(), (royalties{{"Deezer", "2.0"}}));

    // Other headers: the dialog again, filled from that report's own proposal.
    record_lists_then(QDialogButtonBox::Cancel);
    app->load_csv_from_path(write_file("other layout.csv", "Retailer,Territory,Quantity,Net Revenue,Gross "
                                                           "Revenue,Sale Month,Notes\nDeezer,SG,5,1,2,2024-03,x\n"));
    EXPECT_EQ(dialogs.column_questions.size(), 2u);
    EXPECT_EQ(shown_lists["Final Royalty"], "Net Revenue");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(app->lbl_info->text(), "Load failed");
    EXPECT_EQ(royalty_per_store(), (royalties{{"Deezer", "2.0"}}));
    EXPECT_TRUE(choice_in_force());
}

TEST_F(column_choice, the_columns_button_reads_the_loaded_report_again_with_other_columns) {
    EXPECT_FALSE(app->btn_columns->isEnabled());
    const std::string path = write_file(
        "gross.csv", "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Gross Royalty,Sales Period\n"
                     "Store A,ID,Stream,100,5,50,2024-01\n"
                     "Store B,MY,Download,50,20,200,2024-02\n");
    app->load_csv_from_path(path);
    ASSERT_EQ(royalty_per_store(), (royalties{{"Store A", "5.0"}, {"Store B", "20.0"}}));
    EXPECT_TRUE(dialogs.column_questions.empty());
    EXPECT_TRUE(app->btn_columns->isEnabled());
    EXPECT_FALSE(choice_in_force());

    // The dialog starts from the columns the report was read with.
    record_lists_then(QDialogButtonBox::Cancel);
    QTest::mouseClick(app->btn_columns, Qt::LeftButton);
    ASSERT_EQ(dialogs.column_questions.size(), 1u);
    EXPECT_EQ(shown_lists["Final Royalty"], "Final Royalty");
    EXPECT_EQ(shown_lists["Store Name"], "Store Name");
    // Cancel there changes nothing.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->lbl_info->text(), "Loaded: gross.csv (dropped: 0)");
    EXPECT_FALSE(choice_in_force());

    answer_columns(QDialogButtonBox::Ok, "Final Royalty", "Gross Royalty");
    QTest::mouseClick(app->btn_columns, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->lbl_info->text(), "Loaded: gross.csv (dropped: 0)");
    EXPECT_EQ(royalty_per_store(), (royalties{{"Store A", "50.0"}, {"Store B", "200.0"}}));
    EXPECT_TRUE(choice_in_force());

    // Dropping the choice reloads nothing; the next load finds its columns itself.
    ASSERT_EQ(app->btn_columns->menu(), app->columns_menu);
    EXPECT_THAT(app->columns_menu->actions(), ElementsAre(app->act_choose_columns, app->act_detected_columns));
    app->act_detected_columns->trigger();
    EXPECT_FALSE(choice_in_force());
    EXPECT_EQ(royalty_per_store(), (royalties{{"Store A", "50.0"}, {"Store B", "200.0"}}));
    app->load_csv_from_path(path);
    EXPECT_EQ(royalty_per_store(), (royalties{{"Store A", "5.0"}, {"Store B", "20.0"}}));
    EXPECT_EQ(dialogs.column_questions.size(), 2u);
}

// `text` as UTF-16 little-endian with its byte-order mark.
std::string utf16le(const QString& text) {
    std::string bytes = "\xFF\xFE";
    for (QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

TEST_F(column_choice, the_encoding_list_reads_the_next_report_in_the_chosen_encoding) {
    ASSERT_NE(app->cmb_encoding, nullptr);
    EXPECT_EQ(app->cmb_encoding->accessibleName(), "Encoding");
    EXPECT_EQ(app->encoding_choice->label()->buddy(), app->cmb_encoding);
    EXPECT_EQ(visible_text(app->encoding_choice->label()->text()), "Encoding");
    QStringList items;
    for (int i = 0; i < app->cmb_encoding->count(); ++i) items << app->cmb_encoding->itemText(i);
    EXPECT_EQ(items, (QStringList{"Auto", "UTF-8", "UTF-16", "Windows-1252", "ISO-8859-15"}));
    EXPECT_EQ(app->cmb_encoding->currentText(), "Auto");

    const std::string header = "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n";
    const std::string row_tail = ",ID,Stream,100,5,2024-01\n";
    struct encoding_case {
        const char* item;
        std::string bytes;
        const char* note;
    };
    const encoding_case cases[] = {
        {"Auto", header + "Caf\xE9 \x80" + row_tail, "detected: , \u00B7 Windows-1252"},
        {"Windows-1252", header + "Caf\xE9 \x80" + row_tail, "detected: ,"},
        {"ISO-8859-15", header + "Caf\xE9 \xA4" + row_tail, "detected: ,"},
        {"UTF-16", utf16le(QString::fromStdString(header) + QString::fromUtf8("Caf\u00E9 \u20AC") +
                           QString::fromStdString(row_tail)),
         "detected: ,"},
        {"Auto", header + "Caf\u00E9 \u20AC" + row_tail, "detected: ,"},
    };
    for (const encoding_case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.note);
        choose(app->cmb_encoding, c.item);
        app->load_csv_from_path(write_file("cafe.csv", c.bytes));
        EXPECT_TRUE(dialogs.messages.empty());
        dialogs.messages.clear();
        EXPECT_THAT(column_of(app->tree_summary, 0), ElementsAre("Caf\u00E9 \u20AC"));
        EXPECT_EQ(app->delimiter_choice->note()->text(), QString::fromUtf8(c.note));
    }
    EXPECT_TRUE(dialogs.column_questions.empty());
}

TEST_F(column_choice, the_note_tells_of_title_lines_above_the_header_and_a_total_line_left_out) {
    app->load_csv_from_path(write_file("titled.csv",
                                       "Royalty statement,,,,,\n"
                                       "Label: Example Records,,,,,\n"
                                       "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n"
                                       "Store A,ID,Stream,100,5,2024-01\n"
                                       "Store B,MY,Download,50,20,2024-02\n"
                                       "Total,,,150,25,\n"));
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(app->delimiter_choice->note()->text(),
              QString::fromUtf8("detected: , \u00B7 header on line 3 \u00B7 total line 6 left out"));
    EXPECT_EQ(royalty_per_store(), (royalties{{"Store A", "5.0"}, {"Store B", "20.0"}}));
}

TEST_F(column_choice, the_top_bar_is_walked_by_tab_in_the_order_shown_and_keeps_export_in_view) {
    std::vector<QWidget*> chain;
    QWidget* w = app->btn_load;
    do {
        chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != app->btn_load);
    auto position = [&](QWidget* widget) { return std::find(chain.begin(), chain.end(), widget) - chain.begin(); };
    QWidget* const shown_order[] = {app->btn_load,     app->cmb_delimiter, app->delimiter_choice->other_edit(),
                                    app->cmb_encoding, app->btn_columns,   app->btn_export,
                                    app->tab_control};
    for (std::size_t i = 1; i < std::size(shown_order); ++i)
        EXPECT_LT(position(shown_order[i - 1]), position(shown_order[i])) << shown_order[i]->objectName().toStdString();

    EXPECT_EQ(app->btn_columns->accessibleName(), "Columns");
    EXPECT_FALSE(app->btn_columns->isEnabled());
    // Mnemonics of the top bar, each its own letter.
    QSet<QChar> keys;
    for (const QString& text : {app->btn_load->text(), app->btn_export->text(), app->btn_columns->text(),
                                app->encoding_choice->label()->text(), app->delimiter_choice->label()->text()}) {
        const qsizetype amp = text.indexOf('&');
        ASSERT_GE(amp, 0) << text.toStdString();
        EXPECT_FALSE(keys.contains(text.at(amp + 1).toLower())) << text.toStdString();
        keys.insert(text.at(amp + 1).toLower());
    }

    // Everything the bar can show at once still leaves Export Excel inside the window.
    answer_columns(QDialogButtonBox::Ok);
    choose(app->cmb_encoding, "Windows-1252");
    app->load_csv_from_path(statement("a statement with a rather long name for the status line.csv"));
    ASSERT_TRUE(choice_in_force());
    const int width = root.width();
    show_window();
    EXPECT_EQ(root.width(), width);
    const QRect export_area(app->btn_export->mapTo(&root, QPoint(0, 0)), app->btn_export->size());
    EXPECT_TRUE(root.rect().contains(export_area));
}

}  // namespace
}  // namespace vantoro::testing
