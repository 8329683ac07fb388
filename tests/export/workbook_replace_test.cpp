// An export replaces its target only once the new workbook is whole; a failed one leaves the
// folder as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "export/workbook_writer.h"
#include "export/workbook_writer_internal.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(workbook_replace, a_second_export_replaces_the_first) {
    temp_folder folder;
    std::string path = folder.file("report.xlsx");
    write_workbook(generated_bundle(30), path);
    write_workbook(generated_bundle(5), path);

    read_workbook book = read_back(path);
    ASSERT_EQ(book.sheets.size(), 4u);
    for (const auto& sheet : book.sheets) EXPECT_EQ(sheet.rows.size(), 6u) << sheet.name;
    EXPECT_THAT(folder.entries(), ElementsAre("report.xlsx"));
}

TEST(workbook_replace, replacing_keeps_the_permissions_of_the_old_file) {
    temp_folder folder;
    std::string path = folder.file("report.xlsx");
    write_file(path, "old");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    write_workbook(generated_bundle(2), path);

    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(read_back(path).sheets.size(), 4u);
}

TEST(workbook_replace, a_link_as_target_keeps_the_link_and_replaces_the_file_it_names) {
    temp_folder folder;
    std::string real = folder.file("real.xlsx");
    std::string link = folder.file("link.xlsx");
    write_file(real, "old");
    fs::create_symlink("real.xlsx", link);
    write_workbook(generated_bundle(3), link);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_back(real).sheets[0].rows.size(), 4u);
    EXPECT_THAT(folder.entries(), ElementsAre("link.xlsx", "real.xlsx"));
}

// Makes every file this process writes stop growing at `bytes` while it lives, the way a full
// disk would: a write beyond the limit fails (EFBIG) instead of raising SIGXFSZ.
class file_size_limit {
public:
    explicit file_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previous_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit previous_{};
    sighandler_t previous_handler_;
};

// Texts that do not compress, so that the packed workbook outgrows every temporary file the
// workbook library keeps (each holds one sheet's XML): only the write of the workbook itself
// can hit a file size limit between the two.
result_bundle incompressible_export() {
    std::mt19937 random(7);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    texts noise;
    for (int i = 0; i < 300; ++i) {
        std::string text;
        for (int j = 0; j < 200; ++j) text += alphabet[random() % 62];
        noise.push_back(text);
    }
    result_bundle b;
    b.store_summary = table_of({{"Noise", column::from_texts(noise)}});
    b.detail_ext = table_of({{"Noise", column::from_texts(noise)}});
    b.region = table_of({{"Noise", column::from_texts(noise)}});
    b.df_cleaned = table_of({{"Noise", column::from_texts(noise)}});
    return b;
}

struct failure_case {
    const char* name;
    // Prepares the folder and returns the path to export to.
    std::function<std::string(const temp_folder&)> target;
    std::function<void(const std::string& path)> export_to;
    const char* message_part;
};

void export_default(const std::string& path) { write_workbook(generated_bundle(4), path); }

// In every case the export throws one line giving the reason, the workbook that
// was there before is untouched, and no temporary file is left behind.
TEST(workbook_replace, a_failed_export_keeps_the_old_workbook_and_leaves_nothing_behind) {
    const std::vector<failure_case> cases = {
        {"more columns than a sheet holds",
         [](const temp_folder& f) { return f.file("old.xlsx"); },
         [](const std::string& path) {
             workbook_detail::write_workbook(generated_bundle(1), path, {.max_columns = 6});
         },
         "\"Store_Summary\" would have 7 columns, more than the 6 a sheet holds"},
        {"a folder as the path",
         [](const temp_folder& f) {
             fs::create_directory(f.file("folder.xlsx"));
             return f.file("folder.xlsx");
         },
         export_default, "the path names a folder"},
        {"a folder that does not exist",
         [](const temp_folder& f) { return f.file("missing/report.xlsx"); }, export_default,
         "No such file or directory"},
        {"a file where the folder should be",
         [](const temp_folder& f) { return f.file("old.xlsx/report.xlsx"); }, export_default,
         "Not a directory"},
        {"a disk that fills up while the workbook is written",
         [](const temp_folder& f) { return f.file("old.xlsx"); },
         [](const std::string& path) {
             result_bundle b = incompressible_export();
             file_size_limit limit(150 * 1024);
             write_workbook(b, path);
         },
         "writing the workbook failed"},
        // The sheets' temporary files outgrow the limit long before the packed workbook does.
        {"temporary files that cannot grow",
         [](const temp_folder& f) { return f.file("old.xlsx"); },
         [](const std::string& path) {
             result_bundle b = generated_bundle(20000);
             file_size_limit limit(200 * 1024);
             write_workbook(b, path);
         },
         "cannot write the temporary file of the sheet \"Store_Summary\" in the folder '"},
        {"a text longer than a cell holds",
         [](const temp_folder& f) { return f.file("old.xlsx"); },
         [](const std::string& path) {
             result_bundle b = generated_bundle(3);
             b.df_cleaned.add_column("Long", column::from_texts({"ok", std::string(32768, 'x'), "ok"}));
             write_workbook(b, path);
         },
         "the sheet \"Raw_Cleaned\", cell H3: the text is longer than the 32,767 characters a cell holds"},
        {"no name",
         [](const temp_folder&) { return std::string(); }, export_default, "no file name"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder folder;
        write_workbook(generated_bundle(2), folder.file("old.xlsx"));
        std::string path = c.target(folder);
        const std::string old_bytes = file_bytes(folder.file("old.xlsx"));
        const std::vector<std::string> before = folder.entries();

        try {
            c.export_to(path);
            ADD_FAILURE() << "the export did not fail";
        } catch (const export_error& e) {
            std::string message = e.what();
            EXPECT_THAT(message, HasSubstr(c.message_part));
            EXPECT_THAT(message, Not(HasSubstr("\n")));
            std::cout << "  " << c.name << ": " << message << "\n";
        }
        EXPECT_TRUE(file_bytes(folder.file("old.xlsx")) == old_bytes) << "the old workbook changed";
        EXPECT_EQ(folder.entries(), before);
        EXPECT_EQ(read_back(folder.file("old.xlsx")).sheets[0].rows.size(), 3u);
    }
}

// The limit is the last allowed row, not one before it.
TEST(workbook_replace, a_table_exactly_at_the_row_limit_is_written) {
    temp_folder folder;
    std::string path = folder.file("full.xlsx");
    workbook_detail::write_workbook(generated_bundle(3), path, {.max_data_rows = 3});
    EXPECT_EQ(read_back(path).sheets[3].rows.size(), 4u);
}

}  // namespace
}  // namespace vantoro::testing
