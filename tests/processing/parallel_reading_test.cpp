// Reading on several threads: the text is cut at record borders found from its quotes alone, and
// the parts' tables must be exactly the table one thread splits, whatever the quoting.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bench/messy_report.h"
#include "processing/reading/csv_reader.h"
#include "processing/reading/record_borders.h"
#include "processing/reading/record_splitter.h"
#include "tests/processing/temp_file.h"

namespace vantoro {
namespace {

using testing_support::temp_file;

struct split_record {
    std::size_t line;
    std::vector<std::string> fields;  // "<missing>" for a missing cell
    bool operator==(const split_record&) const = default;
};

// The records of text[begin, end) as one splitter reads them, on a copy of the text (the
// splitter unescapes in place); the error message instead when it fails.
template <bool multi_byte>
std::vector<split_record> split_text(std::string text, std::size_t begin, std::size_t end, const utf8_delimiter& d,
                                     std::size_t first_line, std::string& error) {
    std::vector<split_record> records;
    const std::string path = "t.csv";
    record_splitter<multi_byte> splitter(path, text.data(), begin, end, d, first_line);
    try {
        while (splitter.skip_blank_lines()) {
            split_record r{splitter.line(), {}};
            for (bool record_end = false; !record_end;) {
                const text_cell c = splitter.next_field(record_end);
                r.fields.push_back(c.is_missing() ? "<missing>" : text.substr(c.offset, c.length));
            }
            records.push_back(std::move(r));
        }
    } catch (const processing_error& e) {
        error = e.what();
    }
    return records;
}

std::size_t line_breaks(const std::string& text, std::size_t begin, std::size_t end) {
    std::size_t n = 0;
    for (std::size_t i = begin; i < end; ++i)
        n += text[i] == '\n' || (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'));
    return n;
}

// Splits `text` whole and in the parts record_borders() cuts near `targets`; both must give the
// same records (lines included) and the same failure.
template <bool multi_byte>
void expect_parts_split_as_whole(const std::string& text, const utf8_delimiter& d, std::vector<std::size_t> targets) {
    std::string whole_error;
    const auto whole = split_text<multi_byte>(text, 0, text.size(), d, 1, whole_error);
    std::vector<std::size_t> borders = record_borders(text, 0, text.size(), d, targets);
    ASSERT_EQ(borders.size(), targets.size());
    for (std::size_t i = 0; i < borders.size(); ++i) {
        ASSERT_GE(borders[i], targets[i]);
        if (i > 0) {
            ASSERT_GE(borders[i], borders[i - 1]);
        }
    }
    borders.insert(borders.begin(), 0);
    borders.push_back(text.size());
    std::vector<split_record> joined;
    std::string parts_error;
    for (std::size_t p = 0; p + 1 < borders.size() && parts_error.empty(); ++p) {
        auto records = split_text<multi_byte>(text, borders[p], borders[p + 1], d, 1 + line_breaks(text, 0, borders[p]),
                                              parts_error);
        joined.insert(joined.end(), records.begin(), records.end());
    }
    ASSERT_EQ(whole_error, parts_error) << text;
    if (whole_error.empty()) {
        ASSERT_EQ(whole, joined) << text;
    }
}

TEST(RecordBorders, PartsSplitAsTheWholeTextForEveryCutOfSmallTexts) {
    // Texts of quotes, delimiters, line ends of each kind and letters, cut at every position.
    const std::string alphabet = "a\",\n\r ";
    std::mt19937 random(7);
    const utf8_delimiter comma(U',');
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t n = 1 + random() % 24;
        for (std::size_t i = 0; i < n; ++i) text += alphabet[random() % alphabet.size()];
        for (std::size_t t = 0; t <= text.size(); ++t) expect_parts_split_as_whole<false>(text, comma, {t});
        std::vector<std::size_t> targets{random() % (n + 1), random() % (n + 1), random() % (n + 1)};
        std::sort(targets.begin(), targets.end());
        expect_parts_split_as_whole<false>(text, comma, targets);
    }
}

TEST(RecordBorders, MultiByteDelimiterBeforeAQuoteOpensAQuotedField) {
    const utf8_delimiter section(U'\u00A7');  // '§', two bytes
    const std::vector<std::string> texts = {
        "a\u00A7\"x\ny\"\u00A7b\nc\u00A7d\n",      // the quoted field holds a line end
        "a\u00A7b\"x\ny\u00A7c\"\nd\n",            // a quote inside a field is text
        "\"a\"\"\n\"\u00A7b\n\"c\u00A7\"\"d\"\n",  // escaped quotes around line ends
    };
    for (const std::string& text : texts)
        for (std::size_t t = 0; t <= text.size(); ++t) expect_parts_split_as_whole<true>(text, section, {t});
}

TEST(RecordBorders, ATextEndingInsideAQuotedFieldFailsAsOneSplitterFails) {
    const std::string text = "a,b\n\"open\nc,d\ne,f\n";
    for (std::size_t t = 0; t <= text.size(); ++t) expect_parts_split_as_whole<false>(text, utf8_delimiter(U','), {t});
}

// A file large enough to be read in parts, read with one thread and with several.
report_read read_with_threads(const std::string& path, std::size_t threads, bool hashes = true) {
    read_settings settings;
    settings.threads = threads;
    settings.record_hashes = hashes;
    return read_report(path, settings);
}

void expect_same_read(const report_read& one, const report_read& several) {
    ASSERT_EQ(one.table.names, several.table.names);
    ASSERT_EQ(one.table.row_count(), several.table.row_count());
    for (std::size_t c = 0; c < one.table.column_count(); ++c) {
        const column& a = one.table.columns[c];
        const column& b = several.table.columns[c];
        for (std::size_t row = 0; row < a.size(); ++row) {
            ASSERT_EQ(a.is_missing(row), b.is_missing(row)) << "column " << c << " row " << row;
            if (!a.is_missing(row)) {
                ASSERT_EQ(a.text(row), b.text(row)) << "column " << c << " row " << row;
            }
        }
    }
    ASSERT_EQ(one.row_lines, several.row_lines);
    ASSERT_EQ(one.record_hashes.size(), several.record_hashes.size());
    for (std::size_t row = 0; row < one.record_hashes.size(); ++row)
        ASSERT_EQ(one.record_hashes[row], several.record_hashes[row]) << row;
}

TEST(ParallelReading, AMessyStatementReadsTheSameOnOneTwoAndThreeThreads) {
    temp_file file("");
    bench::write_messy_report(file.path(), 150'000);  // about 12 MB: three parts of 4 MB
    const report_read one = read_with_threads(file.path(), 1);
    for (std::size_t threads : {2, 3}) {
        SCOPED_TRACE(threads);
        expect_same_read(one, read_with_threads(file.path(), threads));
    }
}

TEST(ParallelReading, QuotedLineEndsBlankLinesAndEveryLineEndKindReadTheSame) {
    // Records whose quoted fields hold line ends, escaped quotes and text after the closing
    // quote, between blank lines, with LF, CRLF and lone CR, repeated past the size where the
    // file is read in parts: every cut lands near some of them.
    const std::string block =
        "s1,\"multi\nline\",1,2\r\n"
        "\r\n"
        "\"s,2\",\"a \"\"quoted\"\" word\",3,4\r"
        "s3,\"x\"tail,5,6\n"
        "\n\n"
        "s4,\"\r\n\",7,8\n"
        "s5,mid\"quote,9,10\n";
    std::string text = "Store,Note,Units,Royalty\n";
    while (text.size() < (std::size_t{13} << 20)) text += block;
    temp_file file(text);
    const report_read one = read_with_threads(file.path(), 1);
    for (std::size_t threads : {2, 4}) {
        SCOPED_TRACE(threads);
        expect_same_read(one, read_with_threads(file.path(), threads));
    }
}

TEST(ParallelReading, TheFirstFailingRecordInFileOrderIsReported) {
    // Two records with too many fields, one in each half: the earlier one is named, as one
    // thread names it.
    std::string text = "a,b\n";
    const std::string row = "1,2\n";
    const std::size_t rows = (std::size_t{10} << 20) / row.size();
    for (std::size_t i = 0; i < rows; ++i) {
        if (i == rows / 4 || i == rows * 3 / 4)
            text += "1,2,3\n";
        else
            text += row;
    }
    temp_file file(text);
    std::string one, two;
    try {
        read_with_threads(file.path(), 1);
    } catch (const processing_error& e) {
        one = e.what();
    }
    try {
        read_with_threads(file.path(), 2);
    } catch (const processing_error& e) {
        two = e.what();
    }
    EXPECT_NE(one.find("Line " + std::to_string(rows / 4 + 2) + " "), std::string::npos) << one;
    EXPECT_EQ(one, two);
}

TEST(ParallelReading, UTF8IsValidatedAcrossCutsInsideCharactersAsOneThreadDoes) {
    // Characters of two, three and four bytes fill the file, so the cuts between the threads'
    // ranges land inside characters; a valid file must read, and a bad byte far into it must
    // be reported where one thread reports it.
    std::string row = "S\xC3\xA9,\xE2\x82\xAC,\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xC3\xA9\n";
    std::string text = "Store,Note,More\n";
    while (text.size() < (std::size_t{20} << 20)) text += row;
    for (std::size_t threads : {1, 2, 3}) {
        temp_file valid(text);
        read_settings settings;
        settings.threads = threads;
        settings.encoding = text_encoding::utf8;
        EXPECT_NO_THROW(read_report(valid.path(), settings)) << threads;
    }
    std::string bad = text;
    bad[bad.size() * 3 / 4] = '\xFF';
    temp_file invalid(bad);
    std::vector<std::string> messages;
    for (std::size_t threads : {1, 2, 3}) {
        read_settings settings;
        settings.threads = threads;
        settings.encoding = text_encoding::utf8;
        try {
            read_report(invalid.path(), settings);
            messages.push_back("read");
        } catch (const processing_error& e) {
            messages.push_back(e.what());
        }
    }
    EXPECT_NE(messages[0], "read");
    EXPECT_EQ(messages[0], messages[1]);
    EXPECT_EQ(messages[0], messages[2]);
}

}  // namespace
}  // namespace vantoro
