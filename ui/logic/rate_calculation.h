// The rate calculator's pure side: the choices it offers from the detail table, the row it
// takes a rate from, and the "Hasil: " line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processing/report_table.h"

namespace vantoro {

/// `value` rounded to `decimals` places in plain positional notation (never an exponent),
/// with thousands grouped by "," when `grouped`. Rounding is exact, from the double's binary
/// value, ties to even; a negative value keeps its "-" even when it rounds to zero ("-0.00").
/// Infinities are "inf" and "-inf", NaN is "nan" without a sign.
std::string format_fixed(double value, int decimals, bool grouped);

/// "Hasil: " + units (grouped, no decimals) + " × " + rate (6 decimals) + " = " + units × rate
/// (grouped, 2 decimals). For example 1500 and 0.0034567891 give
/// "Hasil: 1,500 × 0.003457 = 5.19".
std::string result_line(double units, double rate);

/// The store text of a detail row: the text form of its "Store Name" ("nan" when missing),
/// trimmed of surrounding whitespace.
std::string store_text(const column& store_names, std::size_t row);

/// The distinct store texts of `detail_ext`, sorted by code point.
/// Throws processing_error when the table has no single "Store Name" column.
std::vector<std::string> store_choices(const report_table& detail_ext);

/// What the calculator offers once a store is chosen.
struct store_options {
    std::size_t rows = 0;                 // detail rows whose store text is the chosen one
    std::vector<std::string> types;      // their distinct non-missing sales types, sorted
    std::vector<std::string> regions;    // their distinct non-missing regions, sorted
};

/// The options of the store whose store text is `store` (the two lists are independent: each
/// is built from all of the store's rows). No row gives zero rows and empty lists.
store_options options_for_store(const report_table& detail_ext, std::string_view store);

/// The first row of `detail_ext`, in table order, whose store text is `store` and whose
/// "Sales Type" and "Sales Region" texts are exactly `type` and `region`. A missing type or
/// region matches nothing. nullopt when no row matches.
std::optional<std::size_t> find_detail_row(const report_table& detail_ext, std::string_view store,
                                           std::string_view type, std::string_view region);

/// What "Hitung" is asked: the shown texts of the calculator's inputs.
struct rate_query {
    std::string units_text;
    std::string store;
    std::string type;
    std::string region;
    std::string rate_column;  // "Avg Royalty", "Higher Royalty" or "Lower Royalty"
};

/// The calculation behind "Hitung". Reads the units first, then looks the combination up in
/// `detail_ext` (nullptr when no report is loaded). Returns the "Hasil: " line, or nullopt when
/// no detail row has the combination.
/// Throws processing_error when the units do not read as a number (checked before anything
/// else), when no report is loaded, or when the rate column is not in the table.
std::optional<std::string> calculate_rate(const report_table* detail_ext, const rate_query& query);

}  // namespace vantoro
