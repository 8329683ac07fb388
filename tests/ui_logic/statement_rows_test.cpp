#include "ui/logic/statement_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantoro {
namespace {

using ::testing::ElementsAre;
using state = statement_info::state;

statement_info loaded(std::string name) {
    statement_info s;
    s.file_name = std::move(name);
    s.delimiter = U';';
    s.source.encoding = text_encoding::windows_1252;
    s.rows = 12345;
    s.dropped_rows = 2;
    s.first_period = "2024-01";
    s.last_period = "2024-03";
    s.currencies = {"EUR"};
    s.units = 1500;
    s.royalty = 302.09000000000003;
    return s;
}

TEST(statement_rows, each_kind_of_statement_reads_in_words) {
    std::vector<statement_info> list = {loaded("jan.csv"), loaded("jan copy.csv"), loaded("feb.csv"), loaded("bad.csv"),
                                        loaded("mar.csv")};
    list[0].source.total_line = 40;
    list[1].status = state::same_bytes;
    list[1].duplicate_of = 0;
    list[2].status = state::overlapping;
    list[2].duplicate_of = 0;
    list[2].repeated_share = 0.666;
    list[3].status = state::failed;
    list[3].error = "Kolom hilang: ['Store Name']\nKolom tersedia: ['x']";
    list[4].duplicate_of = 0;
    list[4].repeated_share = 0.5;
    list[4].source.layout_remembered = true;
    list[4].source.columns_chosen = true;
    list[4].first_period = list[4].last_period = "2024-03";

    EXPECT_THAT(statement_row_texts(list, 0),
                ElementsAre("jan.csv", "Semicolon, Windows-1252, columns detected", "12,345", "2", "2024-01 to 2024-03",
                            "EUR", "1,500", "302.09", "total line 40 left out"));
    EXPECT_EQ(statement_row_texts(list, 1).back(), "Left out: the same file as jan.csv");
    EXPECT_EQ(statement_row_texts(list, 2).back(), "Left out until kept: 66% of its rows are in jan.csv");
    EXPECT_EQ(statement_row_texts(list, 3).back(), "Failed: Kolom hilang: ['Store Name'] Kolom tersedia: ['x']");
    EXPECT_EQ(statement_row_texts(list, 3)[2], "");
    const auto kept = statement_row_texts(list, 4);
    EXPECT_EQ(kept[1], "Semicolon, Windows-1252, remembered columns");
    EXPECT_EQ(kept[4], "2024-03");
    EXPECT_EQ(kept.back(), "Kept although 50% of its rows are in jan.csv");
    EXPECT_EQ(statement_row_texts(list, 0).size(), statement_list_headings().size());
    list[0].royalty = -1234567.125;
    list[0].units = 1e20;
    EXPECT_EQ(statement_row_texts(list, 0)[7], "-1,234,567.125");
    EXPECT_EQ(statement_row_texts(list, 0)[6], "1e+20");
    EXPECT_EQ(statements_loaded_text(list, 7), "Loaded: 2 of 5 statements (dropped: 7)");
}

TEST(statement_rows, the_currency_warning_shows_only_while_currencies_are_added_unconverted) {
    currency_summary one{{"EUR"}, std::nullopt, {}};
    EXPECT_EQ(currency_warning(one), "");
    currency_summary three{{"EUR", "USD", "GBP"}, std::nullopt, {}};
    EXPECT_EQ(currency_warning(three), "Royalties in EUR, USD and GBP are added as they are, without conversion. Give "
                                       "exchange rates to add them in one currency.");
    currency_summary converted{{"EUR", "USD"}, std::string("USD"), {}};
    EXPECT_EQ(currency_warning(converted), "");
    currency_summary partly{{"EUR", "USD", "GBP"}, std::string("USD"), {"GBP"}};
    EXPECT_EQ(currency_warning(partly), "No exchange rate to USD for GBP: those royalties are added as they are.");
}

TEST(statement_rows, a_layout_survives_the_settings_whatever_its_headers_hold) {
    column_choice layout;
    layout.for_headers = std::vector<std::string>{"Store: Name", "12:34", "", "line\nend", "\xC3\xA9t\xC3\xA9 layout1 3 "};
    layout.picks = {{"Store Name", "Store: Name"}, {"Sales Type", std::nullopt}, {"Units of Sold", "12:34"}};
    const std::optional<column_choice> back = layout_from_setting(layout_setting(layout));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->for_headers, layout.for_headers);
    EXPECT_EQ(back->picks, layout.picks);
    for (std::string_view broken : {"", "layout1 ", "layout1 2 3:abc", "layout1 1 3:abc 1 5:Store+9:x", "other"})
        EXPECT_FALSE(layout_from_setting(broken).has_value()) << broken;
    EXPECT_THAT(layout_summary(layout), ::testing::StartsWith("Store: Name \u2192 Store Name, (not in the report)"));
}

}  // namespace
}  // namespace vantoro
