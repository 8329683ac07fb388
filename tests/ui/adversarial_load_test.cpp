// Hostile files given to the window: each bad load shows "Load failed" and one error dialog that
// says what is wrong, while the report loaded before stays in every view and the window keeps
// working; odd but valid paths load.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "loaded_report_fixture.h"
#include "report_texts.h"

namespace vantoro::testing {
namespace {

using ::testing::HasSubstr;

std::string ascii_as_utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

class adversarial_load : public loaded_report_test {
protected:
    // Loads the good report, then `bad_path`: exactly one "Error loading file" dialog holding
    // every word of `words`, and the good report stays.
    void expect_refused_after_good_load(const std::string& bad_path, const std::vector<std::string>& words) {
        load_good_report();
        app->load_csv_from_path(bad_path);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].kind, severity::error);
        EXPECT_EQ(dialogs.messages[0].title, "Error loading file");
        for (const std::string& word : words) EXPECT_THAT(dialogs.messages[0].text.toStdString(), HasSubstr(word));
        expect_good_report_still_loaded();
    }
};

TEST_F(adversarial_load, bad_contents_fail_clearly_and_keep_the_loaded_report) {
    std::string binary("\x7F" "ELF\x02\x01\x01\x00\xFF\xFE", 10);
    for (int i = 0; i < 2048; ++i) binary += static_cast<char>((i * 131) & 0xFF);
    std::string wide_short = "Store Name";
    for (int i = 0; i < 100000; ++i) wide_short += "," + std::to_string(i);
    wide_short += "\n";
    for (int i = 0; i < 200000; ++i) wide_short += "x\n";
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> words;
    } cases[] = {
        {"binary.csv", binary, {"is not a text report", "binary data"}},
        // UTF-16 and Windows-1252 reports load; only a report chosen as UTF-8 must be UTF-8.
        {"utf16.csv", ascii_as_utf16le(good_report_text), {"is not UTF-8 text"}},
        {"latin1.csv", std::string(report_header) + "Caf\xE9,ID,Stream,1,2,2024-01\n",
         {"is not UTF-8 text", "line 2 (byte offset " + std::to_string(std::string(report_header).size() + 3) + ")"}},
        {"quotes.csv", std::string(1001, '"'), {"ends inside a quoted field that opens on line 1"}},
        {"unclosed.csv", std::string(report_header) + "Store A,ID,Stream,1,2,2024-01\n\"Store B,MY",
         {"ends inside a quoted field that opens on line 3"}},
        {"wide_short.csv", wide_short, {"too large to load"}},
        {"empty.csv", "", {"is empty"}},
    };
    app->cmb_encoding->setCurrentIndex(app->cmb_encoding->findText("UTF-8"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.messages.clear();
        const std::string path = write_file(c.name, c.bytes);
        std::vector<std::string> words = c.words;
        words.push_back(path);
        expect_refused_after_good_load(path, words);
    }
}

TEST_F(adversarial_load, paths_that_are_no_readable_file_fail_clearly_and_keep_the_loaded_report) {
    namespace fs = std::filesystem;
    const std::string dir = QDir(folder.path()).filePath("folder.csv").toStdString();
    fs::create_directory(dir);
    const std::string dangling = QDir(folder.path()).filePath("dangling.csv").toStdString();
    fs::create_symlink(QDir(folder.path()).filePath("nowhere.csv").toStdString(), dangling);
    const std::string missing = QDir(folder.path()).filePath("missing.csv").toStdString();
    const std::string fifo = QDir(folder.path()).filePath("pipe.csv").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::pair<std::string, std::string> cases[] = {{dir, "Is a directory"},
                                                         {dangling, "No such file or directory"},
                                                         {missing, "No such file or directory"},
                                                         {fifo, "not a regular file"}};
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        dialogs.messages.clear();
        expect_refused_after_good_load(path, {path, reason});
    }
}

TEST_F(adversarial_load, a_file_without_read_permission_fails_clearly) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
    const std::string path = write_file("locked.csv", good_report_text);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    expect_refused_after_good_load(path, {path, "Permission denied"});
}

// Names with blanks, letters beyond ASCII or a line feed are just names: the load succeeds and
// the status line shows the name.
TEST_F(adversarial_load, odd_file_names_load) {
    for (const char* name : {"royalty report 2024.csv", "laporan é ß 日本.csv", "two\nlines.csv"}) {
        SCOPED_TRACE(name);
        dialogs.messages.clear();
        app->load_csv_from_path(write_file(name, std::string(report_header) + "Zeta,SG,Stream,10,1,2024-03\n"));
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(app->lbl_info->text(), QString("Loaded: %1 (dropped: 0)").arg(QString::fromUtf8(name)));
        EXPECT_EQ(model(app->tree_summary)->rowCount(), 1);
    }
}

// A report with one enormous cell and a very wide header both load and fill the views.
TEST_F(adversarial_load, a_100_mb_field_and_a_100000_column_header_load) {
    {
        std::string big = std::string(report_header) + "\"";
        big.append(std::size_t{100} << 20, 'x');
        big += "\",SG,Stream,10,1,2024-03\n";
        app->load_csv_from_path(write_file("big_field.csv", big));
    }
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->lbl_info->text(), "Loaded: big_field.csv (dropped: 0)");
    EXPECT_EQ(model(app->tree_raw)->text(0, 1).size(), std::size_t{100} << 20);

    std::string wide = "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period";
    for (int i = 0; i < 100000; ++i) wide += ",c" + std::to_string(i);
    app->load_csv_from_path(write_file("wide.csv", wide + "\nZeta,SG,Stream,10,1,2024-03\n"));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(app->lbl_info->text(), "Loaded: wide.csv (dropped: 0)");
    ASSERT_NE(app->data, nullptr);
    EXPECT_EQ(app->data->column_count(), 100006u);
    EXPECT_EQ(model(app->tree_summary)->rowCount(), 1);
}

}  // namespace
}  // namespace vantoro::testing
