#include "processing/columns/column_resolver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "processing/quoted_list.h"

namespace vantoro {
namespace {

using testing::ElementsAre;
using testing::Pair;

// A table with the given headers and one row of text cells.
report_table table_with(const std::vector<std::string>& headers) {
    report_table table;
    for (const auto& h : headers) table.add_column(h, column::from_texts({std::optional<std::string>("x")}));
    return table;
}

std::string resolver_failure_of(const std::vector<std::string>& headers) {
    report_table table = table_with(headers);
    try {
        resolve_required_columns(table);
    } catch (const processing_error& e) {
        EXPECT_EQ(table.names, headers) << "a failed resolution must leave the table untouched";
        return e.what();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

TEST(column_resolver, normalizes_headers) {
    struct Case { const char* header; const char* want; };
    const Case cases[] = {
        {"STORE_NAME",                         "store name"},
        {"Final Royalty (USD)",                "final royalty usd"},
        {"Regi\xC3\xA3o",                      "regi o"},        // ã separates words
        {"  Sales  Type\t",                    "sales type"},
        {"\xC2\xA0Units of Sold\xE3\x80\x80",  "units of sold"},  // no-break and ideographic space
        {"__Store--Name__",                    "store name"},
        {"\xC3\x89TAT",                        "tat"},            // É lower-cases to é, a separator
        {"\xE2\x84\xAA" "ey",                  "key"},            // Kelvin sign lower-cases to k
        {"Q3 2024",                            "q3 2024"},
        {"***",                                ""},
        {"",                                   ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(normalize_column_name(c.header), c.want);
    }
}

TEST(column_resolver, later_header_replaces_earlier_but_keeps_its_place) {
    normalized_header_map map = normalize_cols({"Store-Name", "Units", "store_name", "STORE NAME"});
    EXPECT_THAT(map.entries(), ElementsAre(Pair("store name", "STORE NAME"), Pair("units", "Units")));
    ASSERT_NE(map.find("units"), nullptr);
    EXPECT_EQ(*map.find("units"), "Units");
    EXPECT_EQ(map.find("unit"), nullptr);
}

TEST(column_resolver, finds_columns_exactly_and_by_tokens) {
    using resolution = std::vector<std::optional<std::string>>;
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        std::vector<std::string> targets;
        resolution want;
    };
    const Case cases[] = {
        {"every spelling normalises to the required name",
         {"STORE_NAME", "sales-region", "Sales  Type", "units of sold", "FINAL ROYALTY"},
         required_columns(),
         {"STORE_NAME", "sales-region", "Sales  Type", "units of sold", "FINAL ROYALTY"}},
        {"a missing token is not found", {"Units Sold"}, {"Units of Sold"}, {std::nullopt}},
        {"tokens in a longer header", {"Number of Units Sold"}, {"Units of Sold"}, {"Number of Units Sold"}},
        {"one token short", {"Store"}, {"Store Name"}, {std::nullopt}},
        {"tokens match inside words", {"Sales Prototype"}, {"Sales Type"}, {"Sales Prototype"}},
        {"exact match wins over an earlier fuzzy one",
         {"Sales Type Code", "Sales Type"}, {"Sales Type"}, {"Sales Type"}},
        {"first fuzzy candidate in map order wins",
         {"Store Name Short", "Store Name Long"}, {"Store Name"}, {"Store Name Short"}},
        {"map order is the first appearance of a normalised text",
         {"Final Royalty A", "Final Royalty B", "final_royalty_a"}, {"Final Royalty"}, {"final_royalty_a"}},
        {"one header may serve several names",
         {"Sales Region Type"}, {"Sales Region", "Sales Type"}, {"Sales Region Type", "Sales Region Type"}},
        {"no headers at all", {}, {"Store Name"}, {std::nullopt}},
        {"target spelled differently", {"store name"}, {"STORE-NAME"}, {"store name"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        column_resolution got = find_col(c.headers, c.targets);
        ASSERT_EQ(got.size(), c.targets.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.targets[i]);
            EXPECT_EQ(got[i].second, c.want[i]) << "target " << c.targets[i];
        }
    }
}

TEST(column_resolver, renames_resolved_headers_only) {
    report_table table = table_with({"Sales Period", "Store-Name", "sales region", "Sales  Type", "Number of Units Sold",
                                     "Final Royalty (USD)", "store_name", "Notes"});
    resolve_required_columns(table);
    EXPECT_THAT(table.names, ElementsAre("Sales Period", "Store-Name", "Sales Region", "Sales Type", "Units of Sold",
                                         "Final Royalty", "Store Name", "Notes"));
    EXPECT_EQ(table.column_count(), 8u);
}

TEST(column_resolver, header_claimed_twice_takes_the_later_name) {
    report_table table = table_with({"Store Name", "Sales Region Type", "Units of Sold", "Final Royalty"});
    resolve_required_columns(table);
    EXPECT_THAT(table.names, ElementsAre("Store Name", "Sales Type", "Units of Sold", "Final Royalty"));
    EXPECT_EQ(table.find("Sales Region"), std::nullopt);
}

TEST(column_resolver, missing_columns_message) {
    EXPECT_EQ(resolver_failure_of({"Store", "Sales Region", "Sales Type", "Units of Sold", "Final Royalty"}),
              "Kolom hilang: ['Store Name']\n"
              "Kolom tersedia: ['Store', 'Sales Region', 'Sales Type', 'Units of Sold', 'Final Royalty']");
    EXPECT_EQ(resolver_failure_of({"Store Name", "Sales Region", "Sales Type", "Units Sold", "Royalty"}),
              "Kolom hilang: ['Units of Sold', 'Final Royalty']\n"
              "Kolom tersedia: ['Store Name', 'Sales Region', 'Sales Type', 'Units Sold', 'Royalty']");
    EXPECT_EQ(resolver_failure_of({"Artist's Share", "Period"}),
              "Kolom hilang: ['Store Name', 'Sales Region', 'Sales Type', 'Units of Sold', 'Final Royalty']\n"
              "Kolom tersedia: [\"Artist's Share\", 'Period']");
    EXPECT_EQ(resolver_failure_of({}),
              "Kolom hilang: ['Store Name', 'Sales Region', 'Sales Type', 'Units of Sold', 'Final Royalty']\n"
              "Kolom tersedia: []");
}

TEST(quoted_list, writes_items_like_the_messages_show_them) {
    struct Case { const char* name; std::string item; const char* want; };
    const Case cases[] = {
        {"plain",                       "Store Name",             "'Store Name'"},
        {"empty",                       "",                       "''"},
        {"letters outside ASCII",       "Regi\xC3\xA3o \xE5\xBA\x97", "'Regi\xC3\xA3o \xE5\xBA\x97'"},
        {"emoji",                       "\xF0\x9F\x8E\xB5",       "'\xF0\x9F\x8E\xB5'"},
        {"single quote",                "Artist's Share",         "\"Artist's Share\""},
        {"double quote",                "The \"Best\"",           "'The \"Best\"'"},
        {"both quotes",                 "It's \"x\"",             "'It\\'s \"x\"'"},
        {"backslash",                   "a\\b",                   "'a\\\\b'"},
        {"backslash and single quote",  "a\\'b",                  "\"a\\\\'b\""},
        {"tab, line feed, return",      "a\tb\nc\rd",             "'a\\tb\\nc\\rd'"},
        {"other control characters",    std::string("a\x01" "b\x1f" "c\x7f", 6), "'a\\x01b\\x1fc\\x7f'"},
        {"nul",                         std::string("a\0b", 3),   "'a\\x00b'"},
        {"no-break space",              "a\xC2\xA0" "b",          "'a\\xa0b'"},
        {"next line",                   "a\xC2\x85",              "'a\\x85'"},
        {"zero width space",            "\xE2\x80\x8B" "a",       "'\\u200ba'"},
        {"line separator",              "a\xE2\x80\xA8",          "'a\\u2028'"},
        {"byte order mark",             "\xEF\xBB\xBF" "Store",   "'\\ufeffStore'"},
        {"private use, supplementary",  "\xF3\xB0\x80\x80",       "'\\U000f0000'"},
        {"invalid byte",                "a\xFF" "b",              "'a\xEF\xBF\xBD" "b'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoted_item(c.item), c.want);
    }
    EXPECT_EQ(quoted_list({}), "[]");
    EXPECT_EQ(quoted_list({"a", "b's", ""}), "['a', \"b's\", '']");
}

// Long items keep their first characters, long lists their first items; both say what is left.
TEST(quoted_list, cuts_long_items_and_long_lists) {
    const std::string e_acute = "\xC3\xA9";
    auto repeated = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += text;
        return out;
    };
    struct Case { const char* name; std::string item; std::string want; };
    const Case cases[] = {
        {"80 characters stay whole", std::string(80, 'a'), "'" + std::string(80, 'a') + "'"},
        {"81 characters are cut", std::string(81, 'a'), "'" + std::string(80, 'a') + "\u2026'"},
        {"characters, not bytes", repeated(e_acute, 80), "'" + repeated(e_acute, 80) + "'"},
        {"never inside a character", "b" + repeated(e_acute, 100), "'b" + repeated(e_acute, 79) + "\u2026'"},
        {"the quote is chosen by the shown part", std::string(80, 'a') + "'", "'" + std::string(80, 'a') + "\u2026'"},
        {"escapes count as one character", std::string(79, 'a') + "\t\tb", "'" + std::string(79, 'a') + "\\t\u2026'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoted_item(c.item), c.want);
    }
    EXPECT_EQ(shown_text(std::string(81, 'x')), std::string(80, 'x') + "\u2026");
    EXPECT_EQ(shown_text("Store Name"), "Store Name");

    std::vector<std::string> items;
    for (int i = 0; i < 30; ++i) items.push_back(std::to_string(i));
    std::string thirty = "[";
    for (int i = 0; i < 30; ++i) thirty += (i > 0 ? ", '" : "'") + std::to_string(i) + "'";
    EXPECT_EQ(quoted_list(items), thirty + "]");
    items.push_back("30");
    items.push_back("31");
    EXPECT_EQ(quoted_list(items), thirty + ", \u2026 and 2 more]");
    EXPECT_EQ(quoted_list({"a", "b"}, 0), "[\u2026 and 2 more]");
}

// A header line of a megabyte, in many columns or in one, gives a message of a few kilobytes.
TEST(column_resolver, a_huge_header_gives_a_short_message) {
    std::vector<std::string> many;
    for (int i = 0; i < 50'000; ++i) many.push_back("Column number " + std::to_string(i));
    const std::string many_message = resolver_failure_of(many);
    EXPECT_LT(many_message.size(), 4'000u);
    EXPECT_THAT(many_message, testing::HasSubstr("'Column number 29', \u2026 and 49970 more]"));
    EXPECT_THAT(many_message, testing::StartsWith("Kolom hilang: ['Store Name', 'Sales Region'"));

    const std::string one_message = resolver_failure_of({std::string(1 << 20, 'h'), "Period"});
    EXPECT_EQ(one_message,
              "Kolom hilang: ['Store Name', 'Sales Region', 'Sales Type', 'Units of Sold', 'Final Royalty']\n"
              "Kolom tersedia: ['" + std::string(80, 'h') + "\u2026', 'Period']");
}

// Other messages that name a column cut the name too.
TEST(report_table, messages_naming_a_column_cut_long_names) {
    report_table table = table_with({"A", "A"});
    const std::string long_name(1 << 20, 'n');
    try {
        table.require(long_name);
        ADD_FAILURE() << "no failure";
    } catch (const processing_error& e) {
        EXPECT_EQ(std::string(e.what()), "Column '" + std::string(80, 'n') + "\u2026' is missing from the report.");
    }
    EXPECT_THROW(table.require("A"), processing_error);
}

}  // namespace
}  // namespace vantoro
