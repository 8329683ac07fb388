// The row order a click on a table view's heading gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantoro {

/// The new order of a view's rows when sorted by one column.
///
/// `texts[i]` is the display text of row i (in the view's current order) in the sorted column and
/// `ids[i]` that row's identifier. Returns the permutation `order`, where `order[k]` is the
/// current index of the row that goes to position k.
///
/// Keys: every "," is deleted from each text and the rest read with read_number(). When every
/// text reads, the keys are those numbers; when even one does not (an empty cell is enough),
/// every key is the text itself, commas kept, lower-cased by the full Unicode mapping and
/// compared by code point. Rows sort by key, then by identifier, ascending; `reverse` reverses
/// the whole order, ties included.
///
/// Numbers that read as NaN ("nan", or the sales type "NAN") sort after every other number,
/// +inf included, ascending (and so first when reversed), in identifier order among themselves.
///
/// Rows whose texts are the same characters at the same address (a store's period list, which
/// every detail row of that store shows) get their key computed once, so a column of a thousand
/// one-megabyte lists costs one list's case mapping, not a gigabyte of copies.
std::vector<std::size_t> heading_sort_order(const std::vector<std::string_view>& texts,
                                            const std::vector<int>& ids, bool reverse);
std::vector<std::size_t> heading_sort_order(const std::vector<std::string>& texts,
                                            const std::vector<int>& ids, bool reverse);

}  // namespace vantoro
