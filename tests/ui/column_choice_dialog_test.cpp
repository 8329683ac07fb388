// The "Choose columns" dialog on its own, with hand-made previews: what it shows first, how its
// lists, value samples and header line behave, what OK answers and when OK is refused.
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "processing/columns/column_proposal.h"
#include "processing/report_table.h"
#include "ui/columns/column_choice_dialog.h"
#include "visible_text.h"

namespace vantoro::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

using picks_list = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A statement whose headers the resolver does not know; "Gross" sits beside the net amount.
report_preview statement_preview(std::size_t header_line = 1) {
    report_preview p;
    p.table.add_column("Retailer", column::from_texts({"Spotify", "Apple Music", "Deezer"}));
    p.table.add_column("Territory", column::from_texts({"ID", "MY", std::nullopt}));
    p.table.add_column("Quantity", column::from_texts({"100", "50", "7"}));
    p.table.add_column("Net Revenue", column::from_texts({"12.5", "20", "0.7"}));
    p.table.add_column("Gross", column::from_texts({"25", "40", "1.4"}));
    p.table.add_column("Sale Month", column::from_texts({"2024-01", "2024-02", "2024-02"}));
    p.encoding = text_encoding::windows_1252;
    p.delimiter = U';';
    p.header_line = header_line;
    p.proposal.picks = {{"Store Name", "Retailer"},    {"Sales Region", "Territory"},  {"Sales Type", std::nullopt},
                        {"Units of Sold", "Quantity"}, {"Final Royalty", "Net Revenue"}, {"Sales Period", "Sale Month"}};
    p.proposal.for_headers = p.table.names;
    return p;
}

column_question question_for(report_preview preview) {
    column_question q;
    q.file_name = "statement.csv";
    q.preview = std::move(preview);
    return q;
}

QStringList items_of(QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

void pick(column_choice_dialog& dialog, const char* column, const QString& item) {
    QComboBox* list = dialog.list_for(column);
    ASSERT_NE(list, nullptr) << column;
    const int i = list->findText(item);
    ASSERT_GE(i, 0) << item.toStdString();
    list->setCurrentIndex(i);
}

void press(column_choice_dialog& dialog, QDialogButtonBox::StandardButton which) {
    QTest::mouseClick(dialog.buttons()->button(which), Qt::LeftButton);
}

TEST(column_choice_dialog, starts_from_the_proposal_with_the_headers_and_first_values) {
    column_choice_dialog dialog(question_for(statement_preview()));
    EXPECT_EQ(dialog.windowTitle(), "Choose columns");
    EXPECT_EQ(dialog.objectName(), "column_choice_dialog");
    EXPECT_EQ(dialog.source_line()->text(), QString::fromUtf8("Encoding: Windows-1252 \u00B7 Delimiter: ;"));
    EXPECT_EQ(dialog.header_line_box()->value(), 1);

    const QStringList headers = {"Retailer", "Territory", "Quantity", "Net Revenue", "Gross", "Sale Month"};
    struct row_case {
        const char* column;
        bool may_be_absent;
        const char* shown;
        const char* values;
    };
    const row_case rows[] = {
        {"Store Name", false, "Retailer", "Spotify  \u00B7  Apple Music  \u00B7  Deezer"},
        {"Sales Region", true, "Territory", "ID  \u00B7  MY  \u00B7  (blank)"},
        {"Sales Type", true, "Not in this report", "every row: Not in report"},
        {"Units of Sold", false, "Quantity", "100  \u00B7  50  \u00B7  7"},
        {"Final Royalty", false, "Net Revenue", "12.5  \u00B7  20  \u00B7  0.7"},
        {"Sales Period", true, "Sale Month", "2024-01  \u00B7  2024-02  \u00B7  2024-02"},
    };
    for (const row_case& r : rows) {
        SCOPED_TRACE(r.column);
        QComboBox* list = dialog.list_for(r.column);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(items_of(list), r.may_be_absent ? headers + QStringList{"Not in this report"} : headers);
        EXPECT_EQ(list->currentText(), QString::fromUtf8(r.shown));
        EXPECT_EQ(dialog.values_for(r.column)->text(), QString::fromUtf8(r.values));
    }

    // The sample follows the list.
    pick(dialog, "Final Royalty", "Gross");
    EXPECT_EQ(dialog.values_for("Final Royalty")->text(), QString::fromUtf8("25  \u00B7  40  \u00B7  1.4"));

    const std::optional<column_answer> answer = dialog.answer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->columns.picks,
              (picks_list{{"Store Name", "Retailer"},    {"Sales Region", "Territory"}, {"Sales Type", std::nullopt},
                          {"Units of Sold", "Quantity"}, {"Final Royalty", "Gross"},    {"Sales Period", "Sale Month"}}));
    EXPECT_EQ(answer->columns.for_headers, statement_preview().table.names);
    EXPECT_EQ(answer->header_line, 1u);
}

TEST(column_choice_dialog, a_shown_choice_counts_only_for_the_headers_it_was_made_for) {
    column_choice earlier;
    earlier.picks = {{"Final Royalty", "Gross"}, {"Sales Type", "Territory"}};
    struct choice_case {
        const char* what;
        std::optional<std::vector<std::string>> for_headers;
        const char* royalty;
        const char* type;
    };
    const choice_case cases[] = {
        {"same headers", statement_preview().table.names, "Gross", "Territory"},
        {"any headers", std::nullopt, "Gross", "Territory"},
        {"other headers", std::vector<std::string>{"Retailer", "Gross"}, "Net Revenue", "Not in this report"},
    };
    for (const choice_case& c : cases) {
        SCOPED_TRACE(c.what);
        column_question q = question_for(statement_preview());
        q.shown_choice = earlier;
        q.shown_choice->for_headers = c.for_headers;
        column_choice_dialog dialog(q);
        EXPECT_EQ(dialog.list_for("Final Royalty")->currentText(), c.royalty);
        EXPECT_EQ(dialog.list_for("Sales Type")->currentText(), c.type);
        // Names the choice leaves out come from the proposal.
        EXPECT_EQ(dialog.list_for("Store Name")->currentText(), "Retailer");
    }
}

TEST(column_choice_dialog, refuses_a_missing_or_doubled_column_until_it_is_mended) {
    // No units column proposed: the list starts without a pick rather than with a guess.
    report_preview preview = statement_preview();
    preview.proposal.picks[3].second = std::nullopt;
    column_choice_dialog dialog(question_for(preview));
    dialog.show();
    EXPECT_EQ(dialog.list_for("Units of Sold")->currentIndex(), -1);
    EXPECT_EQ(dialog.values_for("Units of Sold")->text(), "(no column chosen)");
    EXPECT_TRUE(dialog.problem_line()->isHidden());

    struct refusal_case {
        const char* column;
        const char* pick;
        const char* sentence;  // nullptr: OK is taken
    };
    const refusal_case steps[] = {
        {nullptr, nullptr, "Choose the column that holds Units of Sold."},
        {"Units of Sold", "Quantity", nullptr},
        {"Final Royalty", "Quantity",
         "\u201CQuantity\u201D is chosen for both Units of Sold and Final Royalty; choose one column for each."},
        // "Not in this report" twice is no clash.
        {"Sales Region", "Not in this report",
         "\u201CQuantity\u201D is chosen for both Units of Sold and Final Royalty; choose one column for each."},
    };
    for (const refusal_case& step : steps) {
        SCOPED_TRACE(step.pick ? step.pick : "as shown");
        if (step.column) pick(dialog, step.column, step.pick);
        press(dialog, QDialogButtonBox::Ok);
        if (!step.sentence) {
            // Mending the lists took the sentence away; OK was taken.
            EXPECT_TRUE(dialog.problem_line()->isHidden());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            dialog.setResult(QDialog::Rejected);
            dialog.show();
            continue;
        }
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.problem_line()->isHidden());
        EXPECT_EQ(dialog.problem_line()->text(), QString::fromUtf8(step.sentence));
    }

    // Mending the clash takes the sentence away at once.
    pick(dialog, "Final Royalty", "Net Revenue");
    EXPECT_TRUE(dialog.problem_line()->isHidden());
    press(dialog, QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.answer()->columns.picks[3].second, "Quantity");
}

TEST(column_choice_dialog, another_header_line_reads_the_report_again_and_a_bad_one_shows_why) {
    std::vector<std::size_t> reads;
    column_question q = question_for(statement_preview(3));
    q.read_at_line = [&](std::size_t line) -> report_preview {
        reads.push_back(line);
        if (line == 9) throw processing_error("The file has 6 lines.");
        report_preview p;
        p.table.add_column("Shop", column::from_texts({"Spotify"}));
        p.table.add_column("Plays", column::from_texts({"10"}));
        p.table.add_column("Earned", column::from_texts({"1.5"}));
        p.header_line = line;
        p.proposal.picks = {{"Store Name", "Shop"},       {"Sales Region", std::nullopt},
                            {"Sales Type", std::nullopt}, {"Units of Sold", "Plays"},
                            {"Final Royalty", "Earned"},  {"Sales Period", std::nullopt}};
        return p;
    };
    column_choice_dialog dialog(q);
    dialog.show();
    QPushButton* ok = dialog.buttons()->button(QDialogButtonBox::Ok);
    EXPECT_EQ(dialog.header_line_box()->value(), 3);

    dialog.header_line_box()->setValue(9);
    EXPECT_THAT(reads, ElementsAre(9u));
    EXPECT_FALSE(dialog.problem_line()->isHidden());
    EXPECT_EQ(dialog.problem_line()->text(), "Line 9 cannot be read as the header: The file has 6 lines.");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(dialog.list_for("Store Name")->isEnabled());
    EXPECT_FALSE(dialog.answer().has_value());
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // A typed line is read on Enter, which does not press OK.
    dialog.header_line_box()->selectAll();
    QTest::keyClicks(dialog.header_line_box(), "2");
    EXPECT_THAT(reads, ElementsAre(9u));
    QTest::keyClick(dialog.header_line_box(), Qt::Key_Return);
    EXPECT_THAT(reads, ElementsAre(9u, 2u));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.problem_line()->isHidden());
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(items_of(dialog.list_for("Store Name")), (QStringList{"Shop", "Plays", "Earned"}));
    EXPECT_EQ(dialog.list_for("Units of Sold")->currentText(), "Plays");
    EXPECT_EQ(dialog.list_for("Sales Period")->currentText(), "Not in this report");
    EXPECT_EQ(dialog.values_for("Final Royalty")->text(), "1.5");
    press(dialog, QDialogButtonBox::Ok);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.answer()->header_line, 2u);
    EXPECT_THAT(*dialog.answer()->columns.for_headers, ElementsAre("Shop", "Plays", "Earned"));
}

// The widgets the Tab key reaches in `dialog`, from `first` until the focus comes back to it.
std::vector<QWidget*> tab_stops(QWidget& dialog, QWidget* first) {
    auto focused = [&] {
        QWidget* w = QApplication::focusWidget();
        // A spin box takes the focus through its own line edit.
        return w && qobject_cast<QSpinBox*>(w->parentWidget()) ? w->parentWidget() : w;
    };
    first->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops{focused()};
    for (int presses = 0; presses < 20; ++presses) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Tab);
        if (focused() == first) break;
        stops.push_back(focused());
    }
    return stops;
}

TEST(column_choice_dialog, is_worked_by_keyboard_in_row_order_and_names_every_part) {
    column_question q = question_for(statement_preview());
    q.read_at_line = [](std::size_t line) { return statement_preview(line); };
    column_choice_dialog dialog(q);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // The focus starts in the first list.
    EXPECT_EQ(QApplication::focusWidget(), dialog.list_for("Store Name"));

    std::vector<QWidget*> rows = {dialog.header_line_box()};
    for (const std::string& column : statement_columns()) rows.push_back(dialog.list_for(column));
    rows.push_back(dialog.buttons()->button(QDialogButtonBox::Ok));
    rows.push_back(dialog.buttons()->button(QDialogButtonBox::Cancel));
    EXPECT_THAT(tab_stops(dialog, dialog.header_line_box()), ElementsAreArray(rows));

    // Each list and the header line have a label with its own mnemonic as buddy.
    QSet<QChar> mnemonics;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->buddy()) continue;
        const qsizetype amp = label->text().indexOf('&');
        ASSERT_GE(amp, 0) << label->text().toStdString();
        const QChar key = label->text().at(amp + 1).toLower();
        EXPECT_FALSE(mnemonics.contains(key)) << label->text().toStdString();
        mnemonics.insert(key);
    }
    EXPECT_EQ(mnemonics.size(), 7);
    QTest::keyClick(&dialog, Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog.list_for("Final Royalty"));

    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (w->parentWidget() != &dialog && !qobject_cast<QDialogButtonBox*>(w->parentWidget())) continue;
        if (qobject_cast<QDialogButtonBox*>(w) || w->isHidden()) continue;
        SCOPED_TRACE(w->metaObject()->className() + std::string(" ") + w->objectName().toStdString());
        EXPECT_FALSE(w->objectName().isEmpty());
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty());
    }
}

}  // namespace
}  // namespace vantoro::testing
