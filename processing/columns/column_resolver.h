// The column resolver: finds the report's header for each required column, whatever its
// spelling, and renames those headers to one fixed spelling.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "processing/report_table.h"

namespace vantoro {

/// The five columns every report must have, in resolution order:
/// "Store Name", "Sales Region", "Sales Type", "Units of Sold", "Final Royalty".
const std::vector<std::string>& required_columns();

/// A header's comparable form: trimmed of whitespace, lower-cased (full Unicode mapping), every
/// run of characters other than a-z and 0-9 replaced by one blank, blanks trimmed again.
/// "STORE_NAME" -> "store name", "Final Royalty (USD)" -> "final royalty usd",
/// "Região" -> "regi o" (letters outside a-z separate words).
std::string normalize_column_name(std::string_view name);

/// The blank-separated words of a normalised header, in order.
std::vector<std::string_view> header_words(std::string_view normalised);

/// Normalised text -> header, in the order in which each normalised text first appeared.
class normalized_header_map {
public:
    using entry = std::pair<std::string, std::string>;  // normalised text, header

    /// Enters `key` -> `header`. A key seen before keeps its position and takes the new header.
    void insert(std::string key, std::string header);
    /// The header entered under `key`, or nullptr.
    const std::string* find(std::string_view key) const;

    const std::vector<entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<entry> entries_;
    std::map<std::string, std::size_t, std::less<>> index_;
};

/// The normalised header map of `cols`, walked in order (a later header that normalises like an
/// earlier one replaces it as the value, at the earlier one's position).
normalized_header_map normalize_cols(const std::vector<std::string>& cols);

/// For each target name, in order: the header it resolves to, or nullopt.
using column_resolution = std::vector<std::pair<std::string, std::optional<std::string>>>;

/// Resolves each of `target_names` against the headers `df_cols`. Pure.
/// 1. Exact: the target's normalised form is a key of the map -> that key's header (wins over
///    any fuzzy candidate, even one earlier in the map).
/// 2. Fuzzy: the first map entry, in map order, whose key contains every blank-separated token
///    of the target's normalised form as a substring ("number of units sold" satisfies
///    "Units of Sold", "units sold" does not).
/// 3. Otherwise nullopt. One header may be the result for several targets.
column_resolution find_col(const std::vector<std::string>& df_cols,
                           const std::vector<std::string>& target_names);

/// Resolves the required columns of `table` and renames each resolved header to its required
/// name (a header claimed by two names takes the later one; every other column keeps its name and
/// place; clashes with existing names are not checked here).
/// Throws processing_error, before touching the table, when a required column is not found:
///   "Kolom hilang: " + quoted_list(unresolved names, in required order) + "\n" +
///   "Kolom tersedia: " + quoted_list(all headers, in table order)
/// (quoted_list shows at most a few dozen headers, each cut to a line's length, so a header line
/// of any size gives a message of a few kilobytes).
void resolve_required_columns(report_table& table);

}  // namespace vantoro
