// The "Delimiter" list of the top bar: the user's choice for the next load, the detected
// delimiter after an "Auto" load, and the hint in a failed load's message.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gmock/gmock.h>

#include "ui/top_bar/delimiter_picker.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* header_fields[] = {"Store Name", "Sales Region", "Sales Type", "Units of Sold", "Final Royalty",
                                         "Sales Period"};

// A two-row report with its fields joined by `delimiter` (UTF-8).
std::string report_with(const std::string& delimiter) {
    const char* rows[][6] = {{"Store A", "ID", "Stream", "100", "12.5", "2024-01"},
                             {"Store B", "MY", "Download", "50", "20", "2024-02"}};
    std::string text;
    auto line = [&](const char* const* fields) {
        for (int i = 0; i < 6; ++i) text += (i ? delimiter : "") + std::string(fields[i]);
        text += "\n";
    };
    line(header_fields);
    for (const auto& row : rows) line(row);
    return text;
}

class delimiter_choice : public window_test {
protected:
    void choose(const QString& item) {
        const int index = app->cmb_delimiter->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        app->cmb_delimiter->setCurrentIndex(index);
    }
    QString note() const { return app->delimiter_choice->note()->text(); }
};

TEST_F(delimiter_choice, the_list_sits_in_the_top_bar_with_auto_chosen) {
    ASSERT_NE(app->cmb_delimiter, nullptr);
    EXPECT_EQ(app->cmb_delimiter->accessibleName(), "Delimiter");
    EXPECT_EQ(app->cmb_delimiter->currentText(), "Auto");
    EXPECT_EQ(app->cmb_delimiter->count(), 7);
    EXPECT_EQ(app->cmb_delimiter->parentWidget()->parentWidget(), app->lbl_info->parentWidget());
    EXPECT_TRUE(app->delimiter_choice->other_edit()->isHidden());
}

TEST_F(delimiter_choice, an_auto_load_shows_the_detected_delimiter_beside_the_list) {
    const std::string path = write_file("semi.csv", report_with(";"));
    app->load_csv_from_path(path);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->lbl_info->text(), "Loaded: semi.csv (dropped: 0)");
    EXPECT_EQ(note(), "detected: ;");
    EXPECT_THAT(app->cmb_delimiter->toolTip().toStdString(), HasSubstr("Detected in the last file: ;"));
    EXPECT_EQ(app->result->delimiter, U';');
}

TEST_F(delimiter_choice, a_chosen_delimiter_reads_the_next_file) {
    // The list's choice applies to the next load, not to the loaded data.
    app->load_csv_from_path(write_file("comma.csv", report_with(",")));
    choose("Tab");
    EXPECT_EQ(app->result->delimiter, U',');

    app->load_csv_from_path(write_file("tab.csv", report_with("\t")));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->result->delimiter, U'\t');
    EXPECT_EQ(app->lbl_info->text(), "Loaded: tab.csv (dropped: 0)");
    EXPECT_EQ(note(), "");

    // A comma file read at ';' lacks its columns: the message says that ',' splits its header
    // wider, and the bar that ';' is still the choice for the next load.
    choose(";");
    app->load_csv_from_path(write_file("comma2.csv", report_with(",")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text.toStdString(),
              "Column 'Units of Sold' is missing from the report. The file was split at ';' as chosen in the "
              "Delimiter list; at ',' its header has 6 fields instead of 1. Choose ',' or Auto there.");
    EXPECT_EQ(app->lbl_info->text(), "Load failed");
    EXPECT_EQ(app->result->delimiter, U'\t');
    EXPECT_EQ(note(), "chosen: ;");
    EXPECT_EQ(app->cmb_delimiter->currentText(), ";");

    // Read at ';' and still failing (a column missing), a semicolon file gets no advice: no
    // other delimiter would mend it.
    std::string no_royalty = report_with(";");
    no_royalty.replace(no_royalty.find("Final Royalty"), 13, "Notes");
    app->load_csv_from_path(write_file("no_royalty.csv", no_royalty));
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_THAT(dialogs.messages[1].text.toStdString(), HasSubstr("Kolom hilang: ['Final Royalty']"));
    EXPECT_THAT(dialogs.messages[1].text.toStdString(), Not(HasSubstr("Delimiter list")));
    EXPECT_EQ(note(), "chosen: ;");
}

TEST_F(delimiter_choice, other_takes_one_typed_character_or_its_code) {
    choose("Other\u2026");
    QLineEdit* other = app->delimiter_choice->other_edit();
    EXPECT_FALSE(other->isHidden());

    // "§" (two bytes in UTF-8) between every field.
    other->setText("\u00A7");
    app->load_csv_from_path(write_file("section.csv", report_with("\xC2\xA7")));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->result->delimiter, U'\u00A7');
    EXPECT_EQ(app->data->row_count(), 2u);

    other->setText("U+001F");
    app->load_csv_from_path(write_file("unit.csv", report_with("\x1F")));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->result->delimiter, U'\x1F');

    // Two characters are no delimiter: the note says so and the next load detects.
    other->setText("ab");
    EXPECT_EQ(note(), "type one character");
    app->load_csv_from_path(write_file("pipe.csv", report_with("|")));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->result->delimiter, U'|');

    choose("Auto");
    EXPECT_TRUE(other->isHidden());
}

TEST_F(delimiter_choice, a_failed_auto_load_names_the_detected_delimiter_only_when_another_splits_wider) {
    // A header written with ';' over rows written with ',': detection takes ',' from the rows,
    // and the header, one field there, splits into six at ';'.
    std::string mixed = report_with(",");
    mixed.replace(0, mixed.find('\n'), report_with(";").substr(0, report_with(";").find('\n')));
    app->load_csv_from_path(write_file("mixed.csv", mixed));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Error loading file");
    EXPECT_THAT(dialogs.messages[0].text.toStdString(),
                EndsWith("The delimiter detected was ','; another one can be chosen in the Delimiter list."));
    EXPECT_EQ(note(), "");  // nothing was chosen that stays in force

    // Read at ';' (detection's choice), this file lacks "Final Royalty": its header splits no
    // wider elsewhere, so there is no advice to choose another delimiter.
    std::string report = report_with(";");
    report.replace(report.find("Final Royalty"), 13, "Notes");
    dialogs.messages.clear();
    app->load_csv_from_path(write_file("no_royalty.csv", report));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), HasSubstr("Kolom hilang: ['Final Royalty']"));
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), EndsWith("'Sales Period']"));
    dialogs.messages.clear();

    // A failure the delimiter cannot cause (a file chosen as UTF-8 that is not) gets no hint.
    app->cmb_encoding->setCurrentIndex(app->cmb_encoding->findText("UTF-8"));
    app->load_csv_from_path(write_file("latin1.csv", "Store Name;Caf\xE9\n"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_THAT(dialogs.messages[0].text.toStdString(), Not(HasSubstr("delimiter")));
}

// "Other…" refuses, with a sentence beside the list, what cannot split a report, instead of
// turning it into another character: loads then detect the delimiter.
TEST_F(delimiter_choice, other_refuses_what_cannot_split_a_report_and_says_why) {
    choose("Other\u2026");
    QLineEdit* other = app->delimiter_choice->other_edit();
    const struct {
        const char* name;
        QString typed;
        const char* says;
    } refused[] = {
        {"half of a character", QString(QChar(0xD83C)), "Half of a character"},
        {"the byte-order mark", QString(QChar(0xFEFF)), "U+FEFF"},
        {"a line feed", "U+000A", "A line end"},
        {"the double quote", "\"", "The double quote"},
        {"NUL", "U+0000", "U+0000"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        other->setText(r.typed);
        EXPECT_EQ(app->delimiter_choice->chosen(), std::nullopt);
        EXPECT_TRUE(note().startsWith(r.says)) << note().toStdString();
        EXPECT_EQ(other->accessibleDescription(), note());
    }
    // Nothing was taken for a delimiter: the load detects ','.
    app->load_csv_from_path(write_file("comma.csv", report_with(",")));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->result->delimiter, U',');

    // A character that can split a report takes the refusal away; the last load's note stays.
    other->setText("\"");
    other->setText("\u00A7");
    EXPECT_EQ(app->delimiter_choice->chosen(), U'\u00A7');
    EXPECT_EQ(note(), "");
    other->setText("\"");
    choose("Auto");  // leaving "Other…" takes its sentence away
    EXPECT_EQ(note(), "");
}

}  // namespace
}  // namespace vantoro::testing
