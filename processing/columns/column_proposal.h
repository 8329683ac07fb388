// A proposal of which header holds which required column, for statements whose headers the
// resolver does not recognise (Retailer, Territory, Streams, Net Revenue, Statement Period...).
// The column dialog shows it pre-filled; report_dump --columns auto takes it as it is.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "processing/load_options.h"
#include "processing/report_table.h"

namespace vantoro {

/// The six columns a statement must give, in the order a choice lists them: "Store Name",
/// "Sales Region", "Sales Type", "Units of Sold", "Final Royalty", "Sales Period".
const std::vector<std::string>& statement_columns();

/// Whether a statement may lack `required` (then every row takes not_in_report_text):
/// true for "Sales Type", "Sales Region" and "Sales Period".
bool may_be_absent(std::string_view required);

/// For each of statement_columns(), in order, the header of `first_rows` that holds it, or
/// nullopt when no header's words and values fit (a column the statement lacks, or one that must
/// be chosen by hand: a guess that loads the wrong column would be worse than asking). `first_rows` is the report's header and its
/// first rows as text (a preview). Where the resolver finds a required column, its header is
/// taken, and "Sales Period" is taken under exactly that name, so a report that loads without a
/// choice gets that same choice. The rest is scored by the words statements use for each column
/// (units: units, quantity, streams, plays...; royalty: royalty, earnings, net, payable...),
/// preferring net or earned amounts over gross, price, fee or withheld ones, and checked
/// against the values (a units or royalty column must mostly read as numbers, a store column
/// must not). Each header is proposed for at most one column. `for_headers` is left empty.
column_choice propose_columns(const report_table& first_rows);

/// The proposal and, beside it, for each statement column it picked by words and values, the
/// next best header that fits that column at least half as well and is picked for no column
/// (statement column, header), in statement_columns() order: the column dialog shows its values
/// too, so that a user who sees two amounts of one sale (one in the account's currency, one in
/// the sale's) can take the other.
struct column_proposal {
    column_choice choice;
    std::vector<std::pair<std::string, std::string>> runners_up;
};
column_proposal propose_columns_and_runners_up(const report_table& first_rows);

}  // namespace vantoro
