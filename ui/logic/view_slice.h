// What a table view holds of a report table: its first rows, sharing the table's text storage.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "processing/report_table.h"

namespace vantoro {

/// The first `max_rows` rows (all when fewer) of every column of `table`, in table order. Text
/// columns share their text store with `table`, so a slice costs a few bytes per cell and no
/// copy of any text, and stays valid after `table` itself is gone.
report_table view_slice(const report_table& table, std::size_t max_rows);

/// Like view_slice(), with only the columns named in `names`, in that order. A name held by
/// several columns gives each of them, in table order. Throws processing_error naming the first
/// name that no column carries.
report_table view_slice(const report_table& table, const std::vector<std::string>& names, std::size_t max_rows);

}  // namespace vantoro
