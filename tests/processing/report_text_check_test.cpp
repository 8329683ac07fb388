// The first look at a report: binary data is refused from the first bytes, text passes (stray NUL
// and control characters included), UTF-16 passes when it is to be decoded, and a bad byte further
// down is left to the reader, which names its line when UTF-8 was chosen.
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

const std::string type_first_header = "Store Name,Sales Type,Sales Region,Units of Sold,Final Royalty,Sales Period\n";
const std::string sale_row = "Spotify,Streaming,ID,1500,5.19,2024-01\n";

// The message check_report_start fails with, or "" when the start passes.
std::string refusal_of(const std::string& start, bool whole_file = true,
                       text_encoding encoding = text_encoding::utf8) {
    try {
        check_report_start("r.csv", start, whole_file, encoding);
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
    using namespace std::string_literals;
    std::string controls;
    for (int i = 0; i < 100; ++i) controls += (i % 4 == 0) ? "\x05\x06" : "ab";
    // Fields split by U+0001, values holding U+0002/U+0003 map separators, many rows.
    std::string separated = "Store\x01Tags\x01Units\n";
    for (int i = 0; i < 40; ++i) separated += "A\x01k\x03v\x02k\x03w\x01" "1\n";
    // A comma file whose fields are padded with the record and unit separators.
    std::string padded = type_first_header;
    for (int i = 0; i < 40; ++i) padded += "Spotify\x1E\x1F,Streaming\x1F,ID,1500,5.19,2024-01\n";
    std::string nuls = type_first_header;
    for (int i = 0; i < 70; ++i) nuls += std::string("xy\0", 3);
    // Binary data of the first few kilobytes: NUL bytes and control characters among the bytes.
    std::string binary_start = type_first_header;
    while (binary_start.size() < text_check_bytes) binary_start += std::string("\x05\x06" "ab\0\x07\x08xyz", 10);
    binary_start.resize(text_check_bytes);
    struct Case { const char* name; std::string start; std::string refusal; text_encoding encoding = text_encoding::utf8; };
    const Case cases[] = {
        {"UTF-16 LE mark", "\xFF\xFE" + utf16(type_first_header, false), "is not UTF-8 text: it is UTF-16 text"},
        {"UTF-16 BE mark", "\xFE\xFF" + utf16(type_first_header, true), "it is UTF-16 text"},
        {"UTF-32 LE mark", std::string("\xFF\xFE\0\0", 4) + "S\0\0\0", "it is UTF-32 text"},
        {"UTF-16 LE without a mark", utf16(type_first_header + sale_row, false), "it is UTF-16 text"},
        {"UTF-16 BE without a mark", utf16(type_first_header + sale_row, true), "it is UTF-16 text"},
        {"UTF-16 to be decoded", "\xFF\xFE" + utf16(type_first_header + sale_row, false), "", text_encoding::utf16},
        {"UTF-16 without a mark to be decoded", utf16(type_first_header + sale_row, true), "", text_encoding::utf16},
        {"a NUL byte in a field", type_first_header + "A" + std::string(1, '\0') + "B" + sale_row, ""},
        {"NUL bytes throughout", nuls, "70 NUL bytes in its first " + std::to_string(nuls.size()) + " bytes"},
        {"control characters without NUL", controls + controls + controls + controls + controls + controls +
                                               controls + controls + controls + controls + controls,
         "550 control characters in its first 2200 bytes, the first at byte offset 0"},
        {"NUL and control bytes in the first kilobytes", binary_start, "NUL bytes in its first 4096 bytes"},
        // A handful in a short report is text: five NUL bytes inside the fields of 216 bytes.
        {"a few NUL bytes in a short report",
         type_first_header + "Sp\0tify,ID,Stream,1\0,5.19,2024-01\nSp\0tify,ID,Stream,1,5.19,2024-01\n"s +
             "Deezer,FR,Stream,2,1.00,2024\0-01\nDeezer,FR,Stream,2,1.00,2024-01\0\n"s,
         ""},
        {"50 control characters in 200 bytes", controls, ""},
        {"a workbook", std::string("PK\x03\x04\x14\x00", 6) + type_first_header, "a ZIP archive or an Excel workbook"},
        {"an image", "\x89PNG\r\n\x1A\n" + type_first_header, "a PNG image"},
        {"a PDF", "%PDF-1.7\n" + type_first_header, "a PDF document"},
        {"Latin-1 letter", type_first_header + "Caf\xE9,x\n", "is not UTF-8 text: the first invalid byte is on line 2 (byte offset " +
                                                     std::to_string(type_first_header.size() + 3) + ")"},
        {"Latin-1 letter to be decoded", type_first_header + "Caf\xE9,x\n", "", text_encoding::windows_1252},
        {"UTF-8 text", type_first_header + "Caf\xC3\xA9 \xE5\xBA\x97,x\n", ""},
        {"tabs, vertical tabs, form feeds and line ends", "a\tb\fc\r\nd\re\v\v\v\v\v\n", ""},
        {"a stray control character", type_first_header + sale_row + "\x1A", ""},
        {"fields separated by U+001F", "Store\x1FUnits\x1FRoyalty\nA\x1F" "1\x1F" "2\nB\x1F" "3\x1F" "4\n", ""},
        {"fields separated by U+0001 with a stray U+001A",
         "Store\x01Units\x01Royalty\nA\x01" "1\x01" "2\x1A\nB\x01" "3\x01" "4\n", ""},
        {"fields separated by U+0001 holding U+0002 and U+0003", separated, ""},
        {"fields padded with U+001E and U+001F", padded, ""},
        {"empty", "", ""},
        {"a UTF-8 mark", "\xEF\xBB\xBF" + type_first_header, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = refusal_of(c.start, true, c.encoding);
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
    const std::string start = type_first_header + "Caf\xC3";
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

    // A valid UTF-8 start with one Latin-1 byte beyond the first bytes: read as UTF-8 by choice,
    // the reader names its line; detected, the whole file is Windows-1252.
    std::string text = type_first_header;
    int line = 2;
    for (; text.size() < 3 * text_check_bytes; ++line) text += sale_row;
    const std::size_t bad = text.size() + 3;
    text += "Caf\xE9,Streaming,ID,1,2,2024-01\n";
    temp_file late_fault(text);
    load_options utf8;
    utf8.encoding = text_encoding::utf8;
    try {
        process_file(late_fault.path(), utf8);
        ADD_FAILURE() << "the load succeeded";
    } catch (const processing_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("is not UTF-8 text: the first invalid byte is on line " +
                                        std::to_string(line) + " (byte offset " + std::to_string(bad) + ")"));
    }
    const result_bundle detected = process_file(late_fault.path());
    EXPECT_EQ(detected.source.encoding, text_encoding::windows_1252);
    EXPECT_EQ(detected.store_summary.row_count(), 2u);
    EXPECT_EQ(detected.store_summary["Store Name"].text(0), "Caf\xC3\xA9");

    // A two-byte character across the end of the first bytes is whole, and the report loads.
    std::string across = type_first_header;
    while (across.size() + sale_row.size() < text_check_bytes) across += sale_row;
    across += std::string(text_check_bytes - across.size() - 1, 'x') + "\xC3\xA9,Streaming,ID,1,2,2024-01\n";
    temp_file straddling(across);
    EXPECT_GT(process_file(straddling.path()).df_cleaned.row_count(), 40u);
}

}  // namespace
}  // namespace vantoro
