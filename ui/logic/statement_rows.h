// What the Statements tab says of each statement of a load, and the currency warning, in words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processing/load_options.h"
#include "processing/result_bundle.h"

namespace vantoro {

/// The Statements list's columns, in order.
const std::vector<std::string>& statement_list_headings();

/// The cells of statement `index`'s line: file name; how it was read ("Comma, UTF-8, columns
/// detected"); rows kept; rows dropped; its periods ("2024-01 to 2024-03"); its currency; its
/// units; its royalty; and a note (left out as a duplicate, failed with its reason, a total line
/// left out, kept although it repeats another). Units and royalty show twelve significant digits
/// at most, thousands grouped ("1,500", "302.09").
std::vector<std::string> statement_row_texts(const std::vector<statement_info>& statements, std::size_t index);

/// The warning over the Statements list and on the top bar while royalties in several currencies
/// are added as they are ("Royalties in EUR, GBP and USD are added as they are ..."), or nothing.
std::string currency_warning(const currency_summary& currencies);

/// The words for a statement's delimiter ("Comma", "Semicolon", "Tab", "'|'").
std::string delimiter_words(char32_t delimiter);

/// What the status line adds while royalties in several currencies are added as they are:
/// " · 2 currencies added unconverted (see Statements)"; nothing otherwise.
std::string currency_status_suffix(const currency_summary& currencies);

/// A remembered layout in one line: "Retailer → Store Name, Net → Final Royalty, ..., for
/// headers Period | Retailer | ...".
std::string layout_summary(const column_choice& layout);

/// A layout as one text for the settings, and back (nullopt when the text is not one).
std::string layout_setting(const column_choice& layout);
std::optional<column_choice> layout_from_setting(std::string_view text);

/// The "Loaded: " line of a load of several statements: "Loaded: 12 statements (dropped: 3)", or
/// "Loaded: 11 of 12 statements (dropped: 3)" when some are left out or failed.
std::string statements_loaded_text(const std::vector<statement_info>& statements, std::int64_t dropped);

}  // namespace vantoro
