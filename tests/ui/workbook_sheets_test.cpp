// A workbook in the window: the Sheet list beside the Encoding list shows its sheets with the one
// read chosen, another sheet is read on the user's choice, a sheet that cannot be read leaves the
// loaded one in place, and a CSV file or several statements show no Sheet list.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>

#include <gmock/gmock.h>

#include <xlsxwriter.h>

#include "ui/top_bar/delimiter_picker.h"
#include "ui/top_bar/sheet_picker.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

using ::testing::ElementsAre;

using rows = std::vector<std::vector<std::string>>;

const std::vector<std::string> header_cells = {"Store Name", "Sales Region", "Sales Type",
                                         "Units of Sold", "Final Royalty", "Sales Period"};

class workbook_sheets : public window_test {
protected:
    // Writes a workbook of `sheets` (name, rows; numbers written as number cells) and returns its
    // path.
    std::string write_workbook(const std::string& name, const std::vector<std::pair<std::string, rows>>& sheets) {
        const std::string path = QDir(folder.path()).filePath(QString::fromStdString(name)).toStdString();
        lxw_workbook* book = workbook_new(path.c_str());
        for (const auto& [sheet_name, cells] : sheets) {
            lxw_worksheet* sheet = workbook_add_worksheet(book, sheet_name.c_str());
            for (std::size_t r = 0; r < cells.size(); ++r)
                for (std::size_t c = 0; c < cells[r].size(); ++c) {
                    const std::string& text = cells[r][c];
                    char* end = nullptr;
                    const double number = std::strtod(text.c_str(), &end);
                    const auto row = static_cast<lxw_row_t>(r);
                    const auto col = static_cast<lxw_col_t>(c);
                    if (!text.empty() && end && *end == '\0')
                        worksheet_write_number(sheet, row, col, number, nullptr);
                    else
                        worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
                }
        }
        EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
        return path;
    }

    std::vector<std::string> sheet_items() const {
        std::vector<std::string> items;
        for (int i = 0; i < app->cmb_sheet->count(); ++i) items.push_back(app->cmb_sheet->itemText(i).toStdString());
        return items;
    }

    void choose_sheet(const QString& name) {
        const int place = app->cmb_sheet->findText(name);
        ASSERT_GE(place, 0);
        app->cmb_sheet->setCurrentIndex(place);
        emit app->cmb_sheet->activated(place);
        QApplication::processEvents();
    }
};

TEST_F(workbook_sheets, the_sheet_list_shows_the_sheets_and_reads_the_one_chosen) {
    show_window();
    EXPECT_FALSE(app->sheet_choice->isVisible());  // nothing loaded
    const std::string path = write_workbook(
        "year.xlsx", {{"Notes", {{"Royalty statements of 2024"}, {"Made by the label"}}},
                      {"Royalties", {header_cells, {"Store A", "ID", "Stream", "100", "5", "2024-01"}}},
                      {"Royalties 2023", {header_cells, {"Store B", "MY", "Download", "10", "2", "2023-12"}}}});
    app->load_csv_from_path(path);
    QApplication::processEvents();
    ASSERT_EQ(app->lbl_info->text(), "Loaded: year.xlsx (dropped: 0)");
    // The first sheet that holds a statement is read, and the list says which.
    EXPECT_TRUE(app->sheet_choice->isVisible());
    EXPECT_THAT(sheet_items(), ElementsAre("Notes", "Royalties", "Royalties 2023"));
    EXPECT_EQ(app->cmb_sheet->currentText(), "Royalties");
    EXPECT_EQ(app->delimiter_choice->note()->text(), "sheet: Royalties");
    EXPECT_THAT(column_of(app->tree_summary, 0), ElementsAre("Store A"));

    choose_sheet("Royalties 2023");
    EXPECT_EQ(app->lbl_info->text(), "Loaded: year.xlsx (dropped: 0)");
    EXPECT_THAT(column_of(app->tree_summary, 0), ElementsAre("Store B"));
    EXPECT_EQ(app->cmb_sheet->currentText(), "Royalties 2023");
    EXPECT_EQ(app->delimiter_choice->note()->text(), "sheet: Royalties 2023");

    // A sheet without a statement: the column dialog is cancelled, the failure is shown, and the
    // report and the list stay on the sheet loaded.
    const std::size_t messages_before = dialogs.messages.size();
    choose_sheet("Notes");
    EXPECT_EQ(dialogs.messages.size(), messages_before + 1);
    EXPECT_THAT(column_of(app->tree_summary, 0), ElementsAre("Store B"));
    EXPECT_EQ(app->cmb_sheet->currentText(), "Royalties 2023");

    // A CSV file has no sheets.
    app->load_csv_from_path(write_file("march.csv", "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,"
                                                    "Sales Period\nStore C,ID,Stream,1,1,2024-03\n"));
    QApplication::processEvents();
    EXPECT_EQ(app->lbl_info->text(), "Loaded: march.csv (dropped: 0)");
    EXPECT_FALSE(app->sheet_choice->isVisible());
}

}  // namespace
}  // namespace vantoro::testing
