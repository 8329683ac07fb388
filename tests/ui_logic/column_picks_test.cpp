#include "ui/logic/column_picks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vantoro {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Pair;

const std::vector<std::string> headers = {"Retailer", "Territory", "Quantity", "Net", "Gross", "Month"};

column_choice proposal() {
    column_choice c;
    c.picks = {{"Store Name", "Retailer"}, {"Sales Region", "Territory"}, {"Sales Type", std::nullopt},
               {"Units of Sold", "Quantity"}, {"Final Royalty", "Net"}, {"Sales Period", "Month"}};
    c.for_headers = headers;
    return c;
}

TEST(column_picks, a_preferred_pick_is_shown_where_it_fits_these_headers_else_the_proposal) {
    struct pick_case {
        const char* what;
        column_choice preferred;
        std::optional<std::string> royalty, region, units;
    };
    auto choice = [](column_picks picks, std::optional<std::vector<std::string>> for_headers) {
        return column_choice{std::move(picks), std::move(for_headers)};
    };
    const pick_case cases[] = {
        {"made for these headers", choice({{"Final Royalty", "Gross"}, {"Sales Region", std::nullopt}}, headers),
         "Gross", std::nullopt, "Quantity"},
        {"made for any headers", choice({{"Final Royalty", "Gross"}}, std::nullopt), "Gross", "Territory", "Quantity"},
        {"made for other headers", choice({{"Final Royalty", "Gross"}}, std::vector<std::string>{"Gross"}), "Net",
         "Territory", "Quantity"},
        {"naming a header this report lacks", choice({{"Final Royalty", "Royalty"}}, std::nullopt), "Net",
         "Territory", "Quantity"},
        // Units of Sold must be in every report: "not in this report" is no pick for it.
        {"leaving out a column that must be there", choice({{"Units of Sold", std::nullopt}}, std::nullopt), "Net",
         "Territory", "Quantity"},
    };
    for (const pick_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(picks_to_show(headers, proposal(), c.preferred),
                    ElementsAre(Pair("Store Name", "Retailer"), Pair("Sales Region", c.region),
                                Pair("Sales Type", std::nullopt), Pair("Units of Sold", c.units),
                                Pair("Final Royalty", c.royalty), Pair("Sales Period", "Month")));
    }
}

TEST(column_picks, a_column_that_must_be_there_starts_without_a_pick_rather_than_a_guess) {
    column_choice stale = proposal();
    for (auto& pick : stale.picks) pick.second = "Elsewhere";
    stale.picks[3].second = std::nullopt;  // no units column proposed at all
    const column_picks shown = picks_to_show(headers, stale, std::nullopt);
    EXPECT_THAT(shown, Each(Pair(::testing::_, std::nullopt)));
    EXPECT_EQ(picks_refusal(shown), "Choose the column that holds Store Name.");
}

TEST(column_picks, one_header_for_two_columns_is_found_and_named) {
    column_picks picks = proposal().picks;
    EXPECT_FALSE(find_header_chosen_twice(picks));
    picks[1].second = std::nullopt;  // two columns not in the report are no clash
    EXPECT_FALSE(find_header_chosen_twice(picks));

    EXPECT_EQ(picks_refusal(picks), std::nullopt);

    picks[4].second = "Quantity";
    picks[5].second = "Retailer";
    const auto twice = find_header_chosen_twice(picks);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->header, "Retailer");
    EXPECT_EQ(picks_refusal(picks),
              "\u201CRetailer\u201D is chosen for both Store Name and Sales Period; choose one column for each.");
    // A missing pick is named before a clash.
    picks[3].second = std::nullopt;
    EXPECT_EQ(picks_refusal(picks), "Choose the column that holds Units of Sold.");
}

}  // namespace
}  // namespace vantoro
