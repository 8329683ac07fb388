// Every number cell reads back as exactly the double that was exported, written with no more
// digits than that needs, both in a reader that parses the XML text as a double and in openpyxl.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "export/workbook_writer.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// The texts of the number cells (<v>) of the worksheet part `member`, in order, each with the
// bits of the double Python's float() parses from it.
struct number_text {
    std::string text;
    std::uint64_t parsed_bits;
};

std::vector<number_text> number_texts(const temp_folder& folder, const std::string& path, const std::string& member) {
    const std::string script = folder.file("number_texts.py");
    write_file(script,
               "import re, struct, sys, zipfile\n"
               "xml = zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode('utf-8')\n"
               "for text in re.findall(r'<v>([^<]*)</v>', xml):\n"
               "    print(text, struct.unpack('<Q', struct.pack('<d', float(text)))[0])\n");
    FILE* pipe = ::popen(("/usr/bin/python3 '" + script + "' '" + path + "' '" + member + "'").c_str(), "r");
    std::string output;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << output;
    std::vector<number_text> texts;
    std::istringstream lines(output);
    number_text t;
    while (lines >> t.text >> t.parsed_bits) texts.push_back(t);
    return texts;
}

// The fewest significant digits with which `value` survives a trip through text.
int fewest_digits(double value) {
    for (int digits = 1; digits < 17; ++digits) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (bits(std::strtod(text, nullptr)) == bits(value)) return digits;
    }
    return 17;
}

// The significant digits of a number text: without sign, point, exponent, leading zeros, and
// zeros that only fill up to the point.
int significant_digits(const std::string& text) {
    std::string digits;
    for (char c : text.substr(0, text.find_first_of("eE"))) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 1;
    const auto last = digits.find_last_not_of('0');
    return static_cast<int>(last - first + 1);
}

TEST(exact_numbers, awkward_doubles_read_back_bit_for_bit_with_the_fewest_digits) {
    constexpr double largest = std::numeric_limits<double>::max();
    struct number_case {
        const char* name;
        double value;
    };
    const std::vector<number_case> cases = {
        {"0.1 + 0.2", 0.1 + 0.2},
        {"0.3", 0.3},
        {"one tenth of a millionth", 1e-7},
        {"the smallest subnormal", 5e-324},
        {"the smallest normal", 2.2250738585072014e-308},
        {"the largest double", largest},
        {"the largest double, negative", -largest},
        {"the double below the largest", std::nextafter(largest, 0.0)},
        {"negative zero", -0.0},
        {"zero", 0.0},
        {"2^53 + 2, an even integer beyond 2^53", 9007199254740994.0},
        {"2^64", 18446744073709551616.0},
        {"1e22", 1e22},
        {"1e23, between two doubles", 1e23},
        {"17 significant digits", 1.2345678901234567},
        {"17 digits, large", 98765432109876543.0},
        {"one above 1", std::nextafter(1.0, 2.0)},
        {"a royalty sum", 1234.5600000000002},
        {"a third", 1.0 / 3.0},
        {"negative small", -2.5e-7},
    };
    numbers values;
    for (const auto& c : cases) values.push_back(c.value);
    result_bundle b;
    b.region = table_of({{"Value", column::numbers(values)}});
    temp_folder folder;
    const std::string path = folder.file("numbers.xlsx");
    write_workbook(b, path);  // its own check compares every number bit for bit

    const std::vector<number_text> written = number_texts(folder, path, "xl/worksheets/sheet3.xml");
    ASSERT_EQ(written.size(), cases.size());
    const read_workbook book = read_back(path);
    const auto& sheet = book.sheets[2].rows;
    ASSERT_EQ(sheet.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name + std::string(": written as ") + written[i].text);
        EXPECT_EQ(written[i].parsed_bits, bits(cases[i].value));
        // A whole number in plain digits is written out exactly, as std::to_chars does: as many
        // characters as its fewest digits padded with zeros, and fewer than with an exponent.
        const std::string& text = written[i].text;
        const bool plain_whole = text.find_first_of(".e") == std::string::npos;
        if (!plain_whole || std::fabs(cases[i].value) < 1e16) {
            EXPECT_EQ(significant_digits(text), fewest_digits(cases[i].value));
        }
        char scientific[40];
        std::snprintf(scientific, sizeof scientific, "%.*e", fewest_digits(cases[i].value) - 1, cases[i].value);
        EXPECT_LE(text.size(), std::string(scientific).size());
        // openpyxl reads a number without a point or exponent as an integer, which has no
        // negative zero; every other value comes back as the very double.
        const std::string& read = sheet[i + 1][0];
        ASSERT_EQ(read.substr(0, 2), "n:");
        const double value = std::strtod(read.c_str() + 2, nullptr);
        if (cases[i].value == 0.0) {
            EXPECT_EQ(value, 0.0);
        } else {
            EXPECT_EQ(bits(value), bits(cases[i].value)) << read;
        }
    }
}

// Every number of a generated table, on every sheet, in a workbook large enough that a cell is
// cut by the check's chunk borders many times over.
TEST(exact_numbers, every_number_of_a_large_table_reads_back_bit_for_bit) {
    constexpr std::size_t rows = 60000;
    numbers a, b;
    std::uint64_t state = 88172645463325252ULL;
    for (std::size_t i = 0; i < rows; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        a.push_back(static_cast<double>(state % 1000000) / 100.0 * 1.1);
        b.push_back(std::bit_cast<double>((state & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL) * 0.1);
    }
    result_bundle bundle = generated_bundle(3);
    bundle.df_cleaned = table_of({{"A", column::numbers(a)}, {"B", column::numbers(b)}});
    temp_folder folder;
    const std::string path = folder.file("many.xlsx");
    write_workbook(bundle, path);

    const std::vector<number_text> written = number_texts(folder, path, "xl/worksheets/sheet4.xml");
    ASSERT_EQ(written.size(), 2 * rows);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        if (written[2 * i].parsed_bits != bits(a[i])) ++wrong;
        if (written[2 * i + 1].parsed_bits != bits(b[i])) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace vantoro::testing
