#include "ui/logic/tab_separated.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantoro {
namespace {

using rows = std::vector<std::vector<std::string>>;

TEST(tab_separated, joins_cells_by_tabs_and_rows_by_line_feeds) {
    struct tsv_case {
        const char* name;
        rows cells;
        std::string want;
    };
    const tsv_case cases[] = {
        {"nothing", {}, ""},
        {"one cell", {{"1500.0"}}, "1500.0"},
        {"rows and columns, no line end after the last row", {{"S1", "1.0", "0.5"}, {"S2", "2.0", "0.25"}},
         "S1\t1.0\t0.5\nS2\t2.0\t0.25"},
        {"empty cells keep their place", {{"", "x", ""}, {"", "", ""}}, "\tx\t\n\t\t"},
        {"a cell with a tab is quoted", {{"a\tb", "c"}}, "\"a\tb\"\tc"},
        {"a cell with a line break is quoted", {{"two\nlines", "x"}, {"cr\r", "y"}}, "\"two\nlines\"\tx\n\"cr\r\"\ty"},
        {"quotes inside a quoted cell are doubled", {{"say \"hi\"\tnow"}}, "\"say \"\"hi\"\"\tnow\""},
        {"a cell starting with a quote is quoted", {{"\"Best\" store"}}, "\"\"\"Best\"\" store\""},
        {"a quote inside a plain cell stays as it is", {{"5\" vinyl", "R&D"}}, "5\" vinyl\tR&D"},
        {"text beyond ASCII is kept", {{"Café Ü", "×"}}, "Café Ü\t×"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tab_separated(c.cells), c.want);
    }
}

}  // namespace
}  // namespace vantoro
