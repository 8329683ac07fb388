// The first look at a report: binary data and UTF-16 are refused from the first bytes, text
// passes, and a bad byte further down is left to the reader, which names its line.
#include "processing/reading/report_text_check.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "processing/reading/csv_reader.h"
#include "processing/result_bundle.h"
#include "tests/processing/peak_memory.h"
#include "tests/processing/temp_file.h"

namespace vantoro {
namespace {

using ::testing::HasSubstr;
using testing_support::peak_growth_mb;
using testing_support::temp_file;

const std::string header = "Store Name,Sales Type,Sales Region,Units of Sold,Final Royalty,Sales Period\n";
const std::string row = "Spotify,Streaming,ID,1500,5.19,2024-01\n";

// The message check_report_start fails with, or "" when the start passes.
std::string refusal_of(const std::string& start, bool whole_file = true) {
    try {
        check_report_start("r.csv", start, whole_file);
    } catch (const processing_error& e) {
        return e.what();
    }
    return "";
}

std::string utf16(const std::string& ascii, bool big_endian) {
    std::string out;
    for (char c : ascii) {
        if (big_endian) out += '\0';
        out += c;
        if (!big_endian) out += '\0';
    }
    return out;
}

TEST(report_text_check, refuses_binary_and_wide_text_and_passes_text) {
    std::string controls;
    for (int i = 0; i < 100; ++i) controls += (i % 4 == 0) ? "\x01\x02" : "ab";
    struct Case { const char* name; std::string start; std::string refusal; };
    const Case cases[] = {
        {"UTF-16 LE mark", "\xFF\xFE" + utf16(header, false), "is not UTF-8 text: it is UTF-16 text"},
        {"UTF-16 BE mark", "\xFE\xFF" + utf16(header, true), "it is UTF-16 text"},
        {"UTF-32 LE mark", std::string("\xFF\xFE\0\0", 4) + "S\0\0\0", "it is UTF-32 text"},
        {"UTF-16 LE without a mark", utf16(header + row, false), "it is UTF-16 text"},
        {"UTF-16 BE without a mark", utf16(header + row, true), "it is UTF-16 text"},
        {"a NUL byte in text", header + std::string(1, '\0') + row,
         "is not a text report: its first bytes hold binary data (a NUL byte at byte offset " +
             std::to_string(header.size()) + ")"},
        {"control characters without NUL", controls, "50 control characters in its first 200 bytes, the first at byte offset 0"},
        {"Latin-1 letter", header + "Caf\xE9,x\n", "is not UTF-8 text: the first invalid byte is on line 2 (byte offset " +
                                                     std::to_string(header.size() + 3) + ")"},
        {"UTF-8 text", header + "Caf\xC3\xA9 \xE5\xBA\x97,x\n", ""},
        {"tabs, vertical tabs, form feeds and line ends", "a\tb\fc\r\nd\re\v\v\v\v\v\n", ""},
        {"a stray control character", header + row + "\x1A", ""},
        {"fields separated by U+001F", "Store\x1FUnits\x1FRoyalty\nA\x1F" "1\x1F" "2\nB\x1F" "3\x1F" "4\n", ""},
        {"fields separated by U+0001 with a stray U+001A",
         "Store\x01Units\x01Royalty\nA\x01" "1\x01" "2\x1A\nB\x01" "3\x01" "4\n", ""},
        {"empty", "", ""},
        {"a UTF-8 mark", "\xEF\xBB\xBF" + header, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = refusal_of(c.start);
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_THAT(refusal, HasSubstr(c.refusal));
            EXPECT_THAT(refusal, HasSubstr("'r.csv'"));
        }
    }
}

// A character cut by the end of the first bytes may be whole in the file; at the file's end it
// is invalid.
TEST(report_text_check, a_character_cut_by_the_end_of_the_start_is_left_to_the_reader) {
    const std::string start = header + "Caf\xC3";
    EXPECT_EQ(refusal_of(start, false), "");
    EXPECT_THAT(refusal_of(start, true), HasSubstr("the first invalid byte is on line 2"));
}

TEST(report_text_check, files_are_judged_by_their_start_and_later_faults_by_the_reader) {
    // A 1 GB file of NUL bytes (a broken download; sparse, so it takes no disk) is refused from
    // its first bytes: nothing of its size is read or allocated.
    temp_file zeros("");
    ASSERT_EQ(::truncate(zeros.path().c_str(), off_t{1} << 30), 0);
    for (auto load : {+[](const std::string& p) { process_file(p); },
                      +[](const std::string& p) { read_report(p, ','); }}) {
        const double growth = peak_growth_mb([&] {
            try {
                load(zeros.path());
                ADD_FAILURE() << "the load succeeded";
            } catch (const processing_error& e) {
                EXPECT_THAT(e.what(), HasSubstr("is not a text report"));
                EXPECT_THAT(e.what(), HasSubstr(zeros.path()));
            }
        });
        EXPECT_LT(growth, 64.0) << "MB of peak memory for a refusal";
    }

    // A valid UTF-8 report with one Latin-1 byte beyond the first bytes: the reader names it.
    std::string text = header;
    int line = 2;
    for (; text.size() < 3 * text_check_bytes; ++line) text += row;
    const std::size_t bad = text.size() + 3;
    text += "Caf\xE9,Streaming,ID,1,2,2024-01\n";
    temp_file late_fault(text);
    try {
        process_file(late_fault.path());
        ADD_FAILURE() << "the load succeeded";
    } catch (const processing_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("is not UTF-8 text: the first invalid byte is on line " +
                                        std::to_string(line) + " (byte offset " + std::to_string(bad) + ")"));
    }

    // A two-byte character across the end of the first bytes is whole, and the report loads.
    std::string across = header;
    while (across.size() + row.size() < text_check_bytes) across += row;
    across += std::string(text_check_bytes - across.size() - 1, 'x') + "\xC3\xA9,Streaming,ID,1,2,2024-01\n";
    temp_file straddling(across);
    EXPECT_GT(process_file(straddling.path()).df_cleaned.row_count(), 40u);
}

}  // namespace
}  // namespace vantoro
