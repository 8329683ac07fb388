// File names as the system gives them: a name that is not UTF-8 loads from the command line, the
// open dialog and a drop, and exports to the name chosen, byte for byte.
#include <QDir>
#include <QMimeData>
#include <QUrl>

#include <gmock/gmock.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "ui/widgets/file_drop_label.h"
#include "ui/file_names.h"
#include "ui/open_with.h"
#include "wait_until.h"
#include "window_test_support.h"

namespace vantoro::testing {
namespace {

constexpr const char* one_row_report =
    "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n"
    "Store A,ID,Stream,100,5,2024-01\n";

// A name in Windows-1252 bytes ("Café März.csv"), as an old archive or a USB stick may hold it.
const std::string latin1_name = "Caf\xE9 M\xE4rz.csv";
const QString latin1_shown = QString::fromUtf8("Caf\uFFFD M\uFFFDrz.csv");

bool exists(const std::string& path_bytes) {
    struct stat info {};
    return ::stat(path_bytes.c_str(), &info) == 0;
}

TEST(file_names, paths_come_back_byte_for_byte) {
    const std::string paths[] = {
        "/tmp/report.csv",
        "/tmp/r\xC3\xA9sum\xC3\xA9 \xF0\x9F\x8E\xB5.csv",  // UTF-8, with a character of four bytes
        "/tmp/" + latin1_name,
        "/tmp/\xFF\xFE\x80",                              // bytes no UTF-8 starts with
        "/tmp/\xE2\x82",                                  // a cut sequence
        "/tmp/\xED\xA0\x80.csv",                          // a surrogate written as UTF-8
        "/tmp/\xC0\xAF",                                  // an overlong "/"
    };
    for (const std::string& bytes : paths) {
        SCOPED_TRACE(bytes);
        const QString held = path_from_bytes(bytes);
        EXPECT_EQ(path_bytes(held), bytes);
        // As a file URL (a dialog's or a drop's answer) too.
        const QUrl url = QUrl::fromEncoded("file://" + QByteArray::fromStdString(bytes).toPercentEncoding("/"));
        EXPECT_EQ(path_bytes(path_from_url(url)), bytes);
    }
    // UTF-8 names are held as the plain text they are.
    EXPECT_EQ(path_from_bytes("/tmp/r\xC3\xA9sum\xC3\xA9.csv"), QString::fromUtf8("/tmp/résumé.csv"));
    EXPECT_EQ(shown_file_name("/tmp/" + latin1_name), latin1_shown);
}

class file_name_loads : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        path = path_bytes(folder.path()) + "/" + latin1_name;
        std::ofstream(path, std::ios::binary) << one_row_report;
        ASSERT_TRUE(exists(path));
    }
    // Qt cannot list these names, so the temporary folder cannot remove them itself.
    void TearDown() override {
        for (const std::string& p : {path, workbook}) ::unlink(p.c_str());
    }
    std::string path;
    std::string workbook;
};

TEST_F(file_name_loads, a_name_that_is_not_utf8_loads_from_the_command_line_the_dialog_and_a_drop) {
    const QString loaded = "Loaded: " + latin1_shown + " (dropped: 0)";

    std::string program = "vantoro";
    char* argv[] = {program.data(), path.data(), nullptr};
    load_from_command_line(*app, 2, argv);
    ASSERT_TRUE(wait_until([&] { return app->lbl_info->text() != "No file loaded"; }));
    EXPECT_EQ(app->lbl_info->text(), loaded);
    EXPECT_TRUE(dialogs.messages.empty());

    app->lbl_info->setText("No file loaded");
    dialogs.open_answers.push_back(path_from_bytes(path));
    app->load_csv();
    EXPECT_EQ(app->lbl_info->text(), loaded);

    app->lbl_info->setText("No file loaded");
    QMimeData drag;
    drag.setData("text/uri-list", "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n");
    const QStringList dropped = local_paths(&drag);
    ASSERT_EQ(dropped.size(), 1);
    emit app->drop_label->files_dropped(dropped);
    EXPECT_EQ(app->lbl_info->text(), loaded);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(file_name_loads, an_export_goes_to_the_name_chosen_byte_for_byte) {
    app->load_csv_from_path(path);
    workbook = path_bytes(folder.path()) + "/M\xE4rz.xlsx";
    const std::string& target = workbook;
    dialogs.save_answers.push_back(path_from_bytes(target));
    app->export_excel();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, "Saved");
    EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromUtf8("M\uFFFDrz.xlsx")));
    EXPECT_TRUE(exists(target));
}

}  // namespace
}  // namespace vantoro::testing
