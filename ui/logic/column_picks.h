// The rules of the column dialog that need no Qt: which header each statement column shows at
// first, and the refusal of one header chosen for two columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "processing/load_options.h"

namespace vantoro {

// The text of the list item that stands for a column the report does not have.
inline constexpr std::string_view not_in_this_report_item = "Not in this report";

using column_picks = std::vector<std::pair<std::string, std::optional<std::string>>>;

/// For each of statement_columns(), in order, the pick the dialog shows first for a report with
/// `headers`: the pick of `preferred` when it was made for these headers (or for any headers)
/// and names one of them (or no column, where the column may be absent); otherwise the pick of
/// `proposal`, as long as it names one of `headers`; otherwise none. A column that must be there
/// may thus start without a pick: the user is asked rather than given a guess.
column_picks picks_to_show(const std::vector<std::string>& headers, const column_choice& proposal,
                           const std::optional<column_choice>& preferred);

struct header_chosen_twice {
    std::string header;
    std::string first_column;
    std::string second_column;
};

/// The first header that `picks` name for two columns ("Not in this report" may repeat).
std::optional<header_chosen_twice> find_header_chosen_twice(const column_picks& picks);

/// The sentence that refuses such picks: "“Units” is chosen for both Units of Sold and Final
/// Royalty; choose one column for each."
std::string header_chosen_twice_sentence(const header_chosen_twice& twice);

/// Why `picks` cannot be taken as they are, as the sentence the dialog shows; nullopt when they
/// can. The first column that must be there and has no pick ("Choose the column that holds Units
/// of Sold."), otherwise the first header chosen twice.
std::optional<std::string> picks_refusal(const column_picks& picks);

}  // namespace vantoro
