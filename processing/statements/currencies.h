// The currency a statement's royalties are in: named by a currency column on each row, or once in
// the royalty column's header ("Earnings (USD)").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processing/statement_table.h"

namespace vantoro {

/// Each row's currency, as an index into `names`, or no_currency.
struct row_currencies {
    static constexpr std::uint16_t no_currency = 0xFFFF;
    std::vector<std::string> names;  // distinct, in first-met order
    std::vector<std::uint16_t> rows;  // one per row of the table
};

/// Whether `code` is an ISO 4217 currency code in use (three upper-case letters such as "EUR").
bool is_currency_code(std::string_view code);

/// The currency code a royalty header names as a word of its own ("Earnings (USD)", "Net EUR",
/// "Royalty in GBP"), or nullopt.
std::optional<std::string> currency_in_header(std::string_view header);

/// The column of `table` that names each row's royalty currency, or nullopt: a header that is
/// "Currency" or holds it as a word ("Royalty Currency", "Currency Code", "CCY"), not one of the
/// customer's or the sale price's currency ("Customer Currency", "Sale Currency", "Local
/// Currency") when another fits; one naming the royalty, earnings or payment is preferred.
std::optional<std::size_t> currency_column(const report_table& table);

/// The currencies of a statement's rows: the currency column's text (trimmed; a code in upper
/// case), falling back on the royalty header's currency where a row names none.
row_currencies find_row_currencies(const statement_table& statement);

}  // namespace vantoro
