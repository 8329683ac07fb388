#include "ui/logic/header_line_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vantoro {
namespace {

namespace fs = std::filesystem;

class header_line_text_test : public ::testing::Test {
protected:
    void TearDown() override { fs::remove(path_); }

    const std::string& write(const std::string& bytes) {
        std::ofstream(path_, std::ios::binary) << bytes;
        return path_;
    }

    std::string path_ = (fs::temp_directory_path() / ("header_line_" + std::to_string(::getpid()) + ".csv")).string();
};

// UTF-16LE of ASCII text, with its byte-order mark.
std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

TEST_F(header_line_text_test, reads_the_first_line_that_is_not_blank_in_the_files_encoding) {
    struct file_case {
        const char* name;
        std::string bytes;
        load_options options;
        std::string header;
    };
    load_options windows_1252;
    windows_1252.encoding = text_encoding::windows_1252;
    load_options third_line;
    third_line.header_line = 3;
    const file_case cases[] = {
        {"plain", "a;b;c\n1;2;3\n", {}, "a;b;c"},
        {"byte-order mark and CR LF", "\xEF\xBB\xBF" "a,b\r\n1,2\r\n", {}, "a,b"},
        {"blank lines first", "\n  \r\na|b\n", {}, "a|b"},
        {"lone CR line ends", "a\tb\r1\t2\r", {}, "a\tb"},
        {"UTF-16", utf16le("Store Name;Units\r\n1;2\r\n"), {}, "Store Name;Units"},
        {"Windows-1252 chosen", "Caf\xE9;b\n", windows_1252, "Caf\xC3\xA9;b"},
        {"the chosen header line", "Statement\n\nStore;Units\n1;2\n", third_line, "Store;Units"},
        {"no line at all", "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(header_line_text(write(c.bytes), c.options), c.header);
    }
    EXPECT_EQ(header_line_text(path_ + ".gone", {}), "");
}

TEST_F(header_line_text_test, reads_no_further_than_its_bound) {
    const std::string long_header(100'000, 'x');
    EXPECT_EQ(header_line_text(write(long_header + "\n1\n"), {}, 1000), std::string(1000, 'x'));
}

}  // namespace
}  // namespace vantoro
