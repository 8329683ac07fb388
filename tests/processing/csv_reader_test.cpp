#include "processing/reading/csv_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/processing/temp_file.h"
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vantoro {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

using rows_t = std::vector<std::vector<std::optional<std::string>>>;

using testing_support::temp_file;

rows_t rows_of(const report_table& t) {
    rows_t rows(t.row_count());
    for (std::size_t r = 0; r < t.row_count(); ++r)
        for (const auto& col : t.columns) {
            auto text = col.text_if_present(r);
            rows[r].push_back(text ? std::optional<std::string>(std::string(*text)) : std::nullopt);
        }
    return rows;
}

report_table read_text(const std::string& bytes, char32_t delimiter = ',') {
    temp_file f(bytes);
    return read_report(f.path(), delimiter);
}

const std::nullopt_t na = std::nullopt;

struct read_case {
    const char* name;
    std::string bytes;
    char32_t delimiter;
    std::vector<std::string> names;
    rows_t rows;
};

TEST(csv_reader, splits_records_and_fields) {
    const read_case cases[] = {
        {"comma, final line end", "a,b\n1,2\n", ',', {"a", "b"}, {{"1", "2"}}},
        {"no final line end", "a,b\n1,2", ',', {"a", "b"}, {{"1", "2"}}},
        {"semicolon", "a;b\n1,5;2\n", ';', {"a", "b"}, {{"1,5", "2"}}},
        {"tab keeps blanks", "a\tb\n x \t y\n", '\t', {"a", "b"}, {{" x ", " y"}}},
        {"pipe", "a|b\n1|2\n", '|', {"a", "b"}, {{"1", "2"}}},
        {"CRLF", "a,b\r\n1,2\r\n3,4\r\n", ',', {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"CR only", "a,b\r1,2\r3,4", ',', {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"mixed line ends", "a,b\n1,2\r\n3,4\r5,6\n", ',', {"a", "b"}, {{"1", "2"}, {"3", "4"}, {"5", "6"}}},
        {"quoted delimiter", "a,b\n\"x,y\",2\n", ',', {"a", "b"}, {{"x,y", "2"}}},
        {"doubled quotes", "a,b\n\"say \"\"hi\"\"\",\"\"\"\"\n", ',', {"a", "b"}, {{"say \"hi\"", "\""}}},
        {"quoted line breaks are text, as written", "a,b\n\"l1\nl2\r\nl3\",2\n", ',', {"a", "b"},
         {{"l1\nl2\r\nl3", "2"}}},
        {"quoted header", "\"Store, Name\",b\n1,2\n", ',', {"Store, Name", "b"}, {{"1", "2"}}},
        {"text after a closing quote is appended", "a,b\n\"ab\"c,\"x\"\"\"y\n", ',', {"a", "b"},
         {{"abc", "x\"y"}}},
        {"a quote inside a plain field is text", "a,b\nab\"c\",d\"\n", ',', {"a", "b"}, {{"ab\"c\"", "d\""}}},
        {"blank before a quote keeps it plain", "a,b\n \"x\",2\n", ',', {"a", "b"}, {{" \"x\"", "2"}}},
        {"multibyte text", "Toko,Wilayah\nCaf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC,\xF0\x9F\x8E\xB5\n", ',',
         {"Toko", "Wilayah"}, {{"Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC", "\xF0\x9F\x8E\xB5"}}},
        {"header only", "a,b,c\n", ',', {"a", "b", "c"}, {}},
        {"header names exactly as written", "Store Name, Sales Period \nx,y\n", ',',
         {"Store Name", " Sales Period "}, {{"x", "y"}}},
        {"leading zeros stay text", "code\n00123\n", ',', {"code"}, {{"00123"}}},
        {"one column of quoted text", "t\n\"a,b\"\n", ';', {"t"}, {{"a,b"}}},
        {"a delimiter declaration line is skipped", "sep=;\r\na;b;c\r\n1;2;3\r\n", ';', {"a", "b", "c"},
         {{"1", "2", "3"}}},
        {"a declaration of another delimiter is the header", "sep=;\n1\n", ',', {"sep=;"}, {{"1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report_table t = read_text(c.bytes, c.delimiter);
        EXPECT_EQ(t.names, c.names);
        EXPECT_EQ(rows_of(t), c.rows);
        EXPECT_EQ(t.row_count(), c.rows.size());
    }
}

// Only an empty field is missing: "NA", "null" or a lone blank are texts (a region "NA" is
// Namibia). Blank lines are skipped wherever they are; short records are padded.
TEST(csv_reader, decides_missing_cells_blank_lines_and_record_lengths) {
    const read_case cases[] = {
        {"empty and quoted-empty fields are missing", "a,b,c\n,\"\",x\n", ',', {"a", "b", "c"}, {{na, na, "x"}}},
        {"NA, null and blanks are texts", "a,b,c\nNA,null, \n", ',', {"a", "b", "c"}, {{"NA", "null", " "}}},
        {"trailing delimiter at the end of the file", "a,b\n1,", ',', {"a", "b"}, {{"1", na}}},
        {"blank lines before the header and between rows", "\n\r\n\na,b\n\n1,2\r\n\r\n\r\n3,4\n\n", ',',
         {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"a line of delimiters is a row", "a,b\n,\n1,2\n", ',', {"a", "b"}, {{na, na}, {"1", "2"}}},
        {"short records are padded", "a,b,c\n1\n1,2\n", ',', {"a", "b", "c"}, {{"1", na, na}, {"1", "2", na}}},
        {"empty extra fields are ignored", "a,b\n1,2,,\n3,4,\n", ',', {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report_table t = read_text(c.bytes, c.delimiter);
        EXPECT_EQ(t.names, c.names);
        EXPECT_EQ(rows_of(t), c.rows);
    }
}

// A delimiter of several UTF-8 bytes ('§' is C2 A7, '•' E2 80 A2) is matched whole: other
// characters that begin with the same byte ('©' C2 A9, a no-break space C2 A0, '€' E2 82 AC,
// '–' E2 80 93) stay inside their fields, in short fields and in long ones that the reader scans
// in blocks. A one-byte control character (U+001F) splits like any ASCII delimiter.
TEST(csv_reader, splits_at_a_delimiter_of_several_bytes) {
    const std::string long_text = "Label \xC2\xA9 2024 with a long name\xC2\xA0that runs past sixteen bytes";
    const read_case cases[] = {
        {"section sign", "a\xC2\xA7" "b\n1\xC2\xA7" "2\n", U'\u00A7', {"a", "b"}, {{"1", "2"}}},
        {"same first byte inside fields", "a\xC2\xA7" "b\n\xC2\xA9 X\xC2\xA7" "1\xC2\xA0" "000\n", U'\u00A7', {"a", "b"},
         {{"\xC2\xA9 X", "1\xC2\xA0" "000"}}},
        {"long fields", "a\xC2\xA7" "b\n" + long_text + "\xC2\xA7" + long_text + "\n", U'\u00A7', {"a", "b"},
         {{long_text, long_text}}},
        {"three-byte bullet among euro signs and dashes", "a\xE2\x80\xA2" "b\n\xE2\x82\xAC" "5 \xE2\x80\x93 x\xE2\x80\xA2y\n",
         U'\u2022', {"a", "b"}, {{"\xE2\x82\xAC" "5 \xE2\x80\x93 x", "y"}}},
        {"quoted delimiter and line break", "a\xC2\xA7" "b\n\"x\xC2\xA7y\nz\"\xC2\xA7\"say \"\"hi\"\"\"\n", U'\u00A7',
         {"a", "b"}, {{"x\xC2\xA7y\nz", "say \"hi\""}}},
        {"delimiter at line end", "a\xC2\xA7" "b\xC2\xA7\n1\xC2\xA7" "2\xC2\xA7\r\n3\xC2\xA7\n", U'\u00A7',
         {"a", "b", "Unnamed: 2"}, {{"1", "2", na}, {"3", na, na}}},
        {"delimiter at the end of the file", "a\xC2\xA7" "b\n1\xC2\xA7", U'\u00A7', {"a", "b"}, {{"1", na}}},
        {"a cut delimiter at the end of the file is text", "a\xC2\xA7" "b\n1\xC2", U'\u00A7', {}, {}},
        {"declaration line", "sep=\xC2\xA7\na\xC2\xA7" "b\n1\xC2\xA7" "2\n", U'\u00A7', {"a", "b"}, {{"1", "2"}}},
        {"four-byte delimiter", "a\xF0\x9F\x8E\xB5" "b\n1\xF0\x9F\x8E\xB5" "2\n", U'\U0001F3B5', {"a", "b"}, {{"1", "2"}}},
        {"unit separator", "a\x1F" "b\n1\x1F" "2\n", U'\x1F', {"a", "b"}, {{"1", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.names.empty()) {
            // Not valid UTF-8: the read fails before any splitting.
            EXPECT_THROW(read_text(c.bytes, c.delimiter), processing_error);
            continue;
        }
        report_table t = read_text(c.bytes, c.delimiter);
        EXPECT_EQ(t.names, c.names);
        EXPECT_EQ(rows_of(t), c.rows);
    }
}

TEST(csv_reader, names_empty_and_duplicate_headers) {
    report_table t = read_text("Region,,Region,Region.1,\"\",Region\n1,2,3,4,5,6\n");
    EXPECT_EQ(t.names, (std::vector<std::string>{"Region", "Unnamed: 1", "Region.2", "Region.1", "Unnamed: 4",
                                                  "Region.3"}));
    EXPECT_EQ(rows_of(t), (rows_t{{"1", "2", "3", "4", "5", "6"}}));
    // Every name can now be looked up on its own.
    EXPECT_EQ(t.require("Region.3"), 5u);
}

TEST(csv_reader, every_cell_is_a_slice_of_one_store) {
    report_table t = read_text("a,b\n\"x\"\"y\",2\n3,\"4\"\n");
    ASSERT_EQ(t.column_count(), 2u);
    EXPECT_EQ(t.columns[0].store(), t.columns[1].store());
    EXPECT_EQ(rows_of(t), (rows_t{{"x\"y", "2"}, {"3", "4"}}));
}

TEST(csv_reader, skips_a_byte_order_mark) {
    report_table t = read_report(std::string(VANTORO_TEST_DATA) + "/reader/bom_crlf.csv", ',');
    ASSERT_FALSE(t.names.empty());
    EXPECT_EQ(t.names.front(), "Sales Period");
    EXPECT_EQ(t.find("Sales Period"), std::optional<std::size_t>(0));
    EXPECT_EQ(t.row_count(), 3u);
    EXPECT_EQ(t.columns[1].text(2), "Caf\xC3\xA9 Nada");
}

TEST(csv_reader, fails_with_a_message_that_says_where) {
    struct fail_case {
        const char* name;
        std::string bytes;
        std::vector<std::string> parts;
    };
    const fail_case cases[] = {
        {"empty file", "", {"is empty: it has no header line"}},
        {"only a byte-order mark", "\xEF\xBB\xBF", {"is empty"}},
        {"only blank lines", "\n\r\n\r", {"is empty"}},
        {"Latin-1 byte", "a,b\n1,2\r\nCaf\xE9,3\n", {"is not UTF-8 text", "line 3", "byte offset 12"}},
        {"truncated sequence at the end", "a\n\xE2\x82", {"is not UTF-8 text", "line 2", "byte offset 2"}},
        {"more fields than the header", "a,b\n\"x\ny\",2\n1,2,3\n",
         {"Line 4 of the file", "has more fields than its header (2)"}},
        {"unclosed quote", "a,b\n1,2\r\n3,\"open\n\n", {"ends inside a quoted field that opens on line 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_file f(c.bytes);
        try {
            read_report(f.path(), ',');
            ADD_FAILURE() << "no failure";
        } catch (const processing_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(f.path()));
            for (const auto& part : c.parts) EXPECT_THAT(e.what(), HasSubstr(part));
        }
    }
}

TEST(csv_reader, fails_on_files_it_cannot_read) {
    EXPECT_THAT([] { read_report("/nonexistent/report.csv", ','); },
                ThrowsMessage<processing_error>(
                    AllOf(HasSubstr("Cannot open the file '/nonexistent/report.csv'"), HasSubstr("No such file"))));
    const std::string dir = std::filesystem::temp_directory_path().string();
    EXPECT_THAT([&] { read_report(dir, ','); },
                ThrowsMessage<processing_error>(HasSubstr("Cannot read the file '" + dir + "'")));
}

// Cells address the file with 32-bit offsets, so larger files are refused up front (a sparse
// file makes the size without using the disk).
TEST(csv_reader, refuses_files_over_4_gb) {
    temp_file f("a,b\n");
    std::filesystem::resize_file(f.path(), std::uintmax_t{5} << 30);
    EXPECT_THAT([&] { read_report(f.path(), ','); },
                ThrowsMessage<processing_error>(HasSubstr("is larger than 4 GB")));
}

}  // namespace
}  // namespace vantoro
