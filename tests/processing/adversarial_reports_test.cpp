// Hostile and broken report files: each either loads or fails with a message that names the
// file and the problem, in reasonable time and memory, never crashing or hanging.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "processing/reading/csv_reader.h"
#include "processing/reading/delimiter_detection.h"
#include "processing/result_bundle.h"
#include "bench/report_generator.h"

namespace vantoro {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;

const std::string good_header = "Store Name,Sales Type,Sales Region,Units of Sold,Final Royalty,Sales Period\n";
const std::string good_row = "Spotify,Streaming,ID,1500,5.19,2024-01\n";

// A fresh folder for one test, removed with everything in it when the test ends.
class scratch_folder {
public:
    scratch_folder() {
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("vantoro_adversarial_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~scratch_folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string path = (path_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string path(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// The message process_file fails with, or "" when it loads.
std::string failure_of(const std::string& path) {
    try {
        process_file(path);
    } catch (const processing_error& e) {
        return e.what();
    }
    return "";
}

std::string ascii_as_utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Files whose bytes make the load fail, with the words the message must hold.
TEST(adversarial_reports, unreadable_contents_fail_with_a_message_naming_the_file_and_the_fault) {
    std::string binary("\x7F" "ELF\x02\x01\x01\x00\xFF\xFE", 10);
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
    struct bad_case {
        const char* name;
        std::string bytes;
        std::vector<std::string> words;
    } cases[] = {
        {"binary.csv", binary, {"is not a text report", "it starts like a program"}},
        {"workbook.csv", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + good_header,
         {"is not a text report", "a ZIP archive or an Excel workbook"}},
        {"utf32.csv", std::string("\xFF\xFE\x00\x00", 4) + "S\0\0\0", {"is not UTF-8 text: it is UTF-32 text"}},
        {"odd_quotes.csv", std::string(4097, '"'), {"ends inside a quoted field that opens on line 1"}},
        {"unclosed_at_end.csv", good_header + good_row + "Deezer,Streaming,\"FR,1,2,2024-01\n",
         {"ends inside a quoted field that opens on line 3"}},
        {"empty.csv", "", {"is empty"}},
        {"only_line_ends.csv", "\r\n\n\r\r\n", {"is empty"}},
        // A broken download: NUL bytes are not text, whatever UTF-8 allows.
        {"zeros.csv", std::string(10000, '\0'), {"is not a text report", "4096 NUL bytes", "byte offset 0"}},
        // Random bytes without a signature: control characters everywhere.
        {"noise.csv", binary.substr(10), {"is not a text report", "control characters"}},
        // An even number of quotes is one quoted field holding quotes: a header without the columns.
        {"even_quotes.csv", std::string(4096, '"'), {"Kolom hilang"}},
    };
    scratch_folder folder;
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write(c.name, c.bytes);
        const std::string message = failure_of(path);
        ASSERT_FALSE(message.empty()) << "the load succeeded";
        for (const std::string& word : c.words) EXPECT_THAT(message, HasSubstr(word));
        if (message.find("Kolom") == std::string::npos) {
            EXPECT_THAT(message, HasSubstr(path));
        }
    }
}

// Paths that are not readable report files fail at once with the system's reason.
TEST(adversarial_reports, paths_that_are_not_readable_files_fail_with_the_reason) {
    scratch_folder folder;
    const std::string dir = folder.path("a folder.csv");
    fs::create_directory(dir);
    const std::string dangling = folder.path("dangling.csv");
    fs::create_symlink(folder.path("nowhere.csv"), dangling);
    EXPECT_THAT(failure_of(dir), AllOf(HasSubstr(dir), HasSubstr("Is a directory")));
    EXPECT_THAT(failure_of(dangling), AllOf(HasSubstr(dangling), HasSubstr("No such file or directory")));
    EXPECT_THAT(failure_of(folder.path("missing.csv")), HasSubstr("No such file or directory"));

    // A named pipe without a writer would block the load forever, and a device like /dev/zero
    // never ends: both are refused before a byte is read.
    const std::string fifo = folder.path("pipe.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_THAT(failure_of(path), AllOf(HasSubstr(path), HasSubstr("not a regular file")));
        EXPECT_THROW(read_report(path, ','), processing_error);
    }
}

TEST(adversarial_reports, a_file_without_read_permission_fails_with_the_reason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
    scratch_folder folder;
    const std::string path = folder.write("locked.csv", good_header + good_row);
    ::chmod(path.c_str(), 0);
    EXPECT_THAT(failure_of(path), AllOf(HasSubstr(path), HasSubstr("Permission denied")));
}

// Unusual names are only names: blanks, letters beyond ASCII and even a line feed load.
TEST(adversarial_reports, paths_with_blanks_non_ascii_letters_and_line_feeds_load) {
    scratch_folder folder;
    for (const char* name : {"royalty report 2024.csv", "laporan_royalti_é_ß_日本.csv", "two\nlines.csv",
                             " leading and trailing .csv"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.write(name, good_header + good_row);
        const result_bundle bundle = process_file(path);
        EXPECT_EQ(bundle.df_cleaned.row_count(), 1u);
        EXPECT_EQ(bundle.store_summary.row_count(), 1u);
    }
}

// Between detection and reading the file may vanish or change; the reading then sees the file
// as it is and answers for that.
TEST(adversarial_reports, a_file_that_changes_between_detection_and_reading_is_read_as_it_is_then) {
    scratch_folder folder;
    const std::string path = folder.write("moving.csv", good_header + good_row);
    const char32_t delimiter = detect_delimiter(path);
    ASSERT_EQ(delimiter, ',');

    std::remove(path.c_str());
    try {
        read_report(path, delimiter);
        ADD_FAILURE() << "a vanished file was read";
    } catch (const processing_error& e) {
        EXPECT_THAT(e.what(), AllOf(HasSubstr(path), HasSubstr("No such file or directory")));
    }

    // Rewritten with semicolons: read with the comma found before, it is one wide column.
    folder.write("moving.csv", "Store Name;Sales Period\nA;2024-01\n");
    const report_table table = read_report(path, delimiter);
    ASSERT_EQ(table.column_count(), 1u);
    EXPECT_EQ(table.names[0], "Store Name;Sales Period");

    // Rewritten as UTF-16: the strict reading refuses it.
    folder.write("moving.csv", ascii_as_utf16le(good_header));
    EXPECT_THROW(read_report(path, delimiter), processing_error);

    // Emptied: no header.
    folder.write("moving.csv", "");
    EXPECT_THROW(read_report(path, delimiter), processing_error);
}

// A 100 MB field is one cell like any other.
TEST(adversarial_reports, a_single_field_of_100_mb_loads) {
    scratch_folder folder;
    const std::string path = folder.path("huge_field.csv");
    {
        std::ofstream out(path, std::ios::binary);
        out << good_header << "\"";
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 100; ++i) out << block;
        out << "\",Streaming,ID,1500,5.19,2024-01\n" << good_row;
    }
    const result_bundle bundle = process_file(path);
    ASSERT_EQ(bundle.df_cleaned.row_count(), 2u);
    EXPECT_EQ(bundle.df_cleaned["Store Name"].text(0).size(), 100u << 20);
    EXPECT_EQ(bundle.store_summary.row_count(), 2u);
}

// Wide headers load in linear time: 100,000 distinct names, and 100,000 copies of one name
// (each gets its own numbered name).
TEST(adversarial_reports, a_header_of_100000_columns_loads_in_seconds) {
    scratch_folder folder;
    std::string distinct = "Store Name,Sales Type,Sales Region,Units of Sold,Final Royalty,Sales Period";
    std::string repeated = distinct;
    for (int i = 0; i < 100000; ++i) {
        distinct += ",extra " + std::to_string(i);
        repeated += ",Note";
    }
    for (const std::string* header : {&distinct, &repeated}) {
        const std::string path = folder.write("wide.csv", *header + "\n" + good_row + "A,B,C,1,2,P\n");
        const auto start = std::chrono::steady_clock::now();
        const result_bundle bundle = process_file(path);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(bundle.df_cleaned.column_count(), 100006u);
        EXPECT_EQ(bundle.df_cleaned.row_count(), 2u);
        EXPECT_EQ(bundle.df_cleaned.names.back(), header == &distinct ? "extra 99999" : "Note.99999");
        // A generous bound (sanitizer builds are slow); a quadratic pass would take hours.
        EXPECT_LT(seconds, 60.0);
    }
}

// A header line of a megabyte without the required columns, as many names or as one, fails with
// a message of a few kilobytes that a dialog can show.
TEST(adversarial_reports, a_megabyte_header_without_the_columns_gives_a_short_message) {
    scratch_folder folder;
    std::string many = "Period";
    while (many.size() < (1u << 20)) many += ",Column " + std::to_string(many.size());
    const std::string one = std::string(1u << 20, 'h') + ",Period";
    for (const std::string& header : {many, one}) {
        const std::string message = failure_of(folder.write("wide.csv", header + "\nx,y\n"));
        EXPECT_THAT(message, HasSubstr("Kolom tersedia: ['"));
        EXPECT_LT(message.size(), 4000u);
    }
}

// A small file with a wide header and many short lines would need gigabytes once its records
// are filled up to the header's width; the load refuses it instead of exhausting memory.
TEST(adversarial_reports, short_records_under_a_huge_header_fail_instead_of_exhausting_memory) {
    scratch_folder folder;
    std::string text = "Store Name";
    for (int i = 0; i < 100000; ++i) text += "," + std::to_string(i);
    text += "\n";
    for (int i = 0; i < 200000; ++i) text += "x\n";
    const std::string path = folder.write("wide_short.csv", text);
    EXPECT_THAT(failure_of(path), AllOf(HasSubstr(path), HasSubstr("too large to load"),
                                        HasSubstr("100001 columns")));

    // The same header over a few short lines still loads, padded with missing cells.
    const std::string few = folder.write("wide_few.csv", text.substr(0, text.size() - 2 * 199990));
    const report_table table = read_report(few, ',');
    EXPECT_EQ(table.row_count(), 10u);
    EXPECT_TRUE(table.columns.back().is_missing(9));
}

// Many blank lines are skipped without reserving room for them as rows.
TEST(adversarial_reports, millions_of_blank_lines_are_skipped) {
    scratch_folder folder;
    const std::string path = folder.write("blank_lines.csv", good_header + std::string(20'000'000, '\n') + good_row);
    const result_bundle bundle = process_file(path);
    EXPECT_EQ(bundle.df_cleaned.row_count(), 1u);
}

// Sanitizer builds skip the 3,000,000-row report: it checks time and size on the same code paths
// that the smaller reports above already run under the sanitizers, and would take minutes there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized_build = true;
#else
constexpr bool sanitized_build = false;
#endif
#else
constexpr bool sanitized_build = false;
#endif

TEST(adversarial_reports, a_report_of_3000000_rows_loads) {
    if (sanitized_build) GTEST_SKIP() << "too slow under the sanitizers; runs in the normal build";
    scratch_folder folder;
    const std::string path = folder.path("three_million.csv");
    bench::report_shape shape;
    shape.rows = 3'000'000;
    bench::write_report(path, shape);

    const auto start = std::chrono::steady_clock::now();
    const result_bundle bundle = process_file(path);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::remove(path.c_str());

    EXPECT_EQ(static_cast<std::int64_t>(bundle.df_cleaned.row_count()) + bundle.dropped_rows, 3'000'000);
    // About 2% of the rows lack a unit count or a royalty (1% empty cells each).
    EXPECT_GT(bundle.dropped_rows, 30'000);
    EXPECT_LT(bundle.dropped_rows, 90'000);
    EXPECT_GT(bundle.store_summary.row_count(), 1900u);
    EXPECT_GT(bundle.detail_ext.row_count(), bundle.store_summary.row_count());
    EXPECT_GT(bundle.region.row_count(), 50u);
    // Seconds on our machines; the bound only catches a pass that grows faster than the rows.
    EXPECT_LT(seconds, 60.0);
}

}  // namespace
}  // namespace vantoro
