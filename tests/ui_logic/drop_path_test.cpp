#include "ui/logic/drop_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantoro {
namespace {

using ::testing::ElementsAre;

TEST(drop_path, first_dropped_path_reads_the_list_notation) {
    struct drop_case {
        const char* name;
        std::string text;
        std::string want;
    };
    const drop_case cases[] = {
        {"one plain path", "/tmp/report.csv", "/tmp/report.csv"},
        {"several paths, first wins", "/tmp/a.xlsx /tmp/b.csv", "/tmp/a.xlsx"},
        {"braced path with blanks", "{/home/me/my report.csv} /tmp/b.csv", "/home/me/my report.csv"},
        {"nested braces stay", "{/tmp/a {1}.csv}", "/tmp/a {1}.csv"},
        {"quoted item", "\"/tmp/x y.csv\" z", "/tmp/x y.csv"},
        {"escaped blank", "/tmp/x\\ y.csv", "/tmp/x y.csv"},
        {"leading whitespace", "  \n/tmp/a.csv", "/tmp/a.csv"},
        {"unmatched brace falls back to stripping braces", "{/tmp/my report.csv", "/tmp/my report.csv"},
        {"brace followed by text falls back", "{/tmp/a}b.csv}", "/tmp/a}b.csv"},
        {"empty list falls back to the whole text", "   ", "   "},
        {"only braces", "{}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(first_dropped_path(c.text), c.want);
    }
}

TEST(drop_path, joined_lists_split_back_into_the_same_paths) {
    const std::vector<std::string> paths = {
        "/tmp/plain.csv", "/home/me/my report.csv", "", "C:\\Users\\me\\report.csv", "/tmp/odd{brace.csv",
        "/tmp/quote\"d.csv", "/tmp/tab\there.csv", "/tmp/new\nline.csv", "/tmp/{balanced} x.csv",
        "/tmp/\xC3\xA9t\xC3\xA9 report.csv",
    };
    auto split = split_drop_list(join_drop_list(paths));
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(*split, paths);
    for (const auto& p : paths) {
        SCOPED_TRACE(p);
        EXPECT_EQ(first_dropped_path(join_drop_list({p, "/tmp/second.csv"})), p);
    }
}

TEST(drop_path, malformed_lists_do_not_split) {
    EXPECT_EQ(split_drop_list("{a"), std::nullopt);
    EXPECT_EQ(split_drop_list("\"a"), std::nullopt);
    EXPECT_EQ(split_drop_list("{a}b"), std::nullopt);
    EXPECT_THAT(*split_drop_list(""), ElementsAre());
    EXPECT_THAT(*split_drop_list("{} a"), ElementsAre("", "a"));
}

TEST(drop_path, csv_test_ignores_letter_case) {
    struct csv_case {
        const char* path;
        bool want;
    };
    const csv_case cases[] = {
        {"report.csv", true},        {"REPORT.CSV", true},       {"/a b/Report.CsV", true},
        {"report.xlsx", false},      {"report.txt", false},      {"report.csv.bak", false},
        {"csv", false},              {".csv", true},             {"", false},
        {"report.cs v", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_csv_path(c.path), c.want);
    }
}

// What a drop takes and what a folder's statements are, by name: CSV files and workbooks, and in a
// folder also tab-separated and text files, never a hidden file.
TEST(drop_path, statement_names) {
    struct name_case {
        const char* name;
        bool dropped, in_folder;
    };
    const name_case cases[] = {
        {"report.csv", true, true},   {"Report.XLSX", true, true},    {"book.xlsm", true, true},
        {"book.ods", true, true},     {"OLD.XLS", true, true},        {"report.tsv", false, true},
        {"report.txt", false, true},  {"report.pdf", false, false},   {"report.xlsx.bak", false, false},
        {".~lock.book.xlsx", true, false}, {".hidden.csv", true, false}, {"xlsx", false, false},
        {"report.xl", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_droppable_path(c.name), c.dropped);
        EXPECT_EQ(is_statement_file_name(c.name), c.in_folder);
    }
}

}  // namespace
}  // namespace vantoro
