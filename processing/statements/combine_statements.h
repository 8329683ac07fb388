// Several statements' tables made into one, as if one file held all their rows.
#pragma once

#include <string>
#include <vector>

#include "processing/statement_table.h"

namespace vantoro {

/// The name of the column that says which statement each row came from.
inline constexpr std::string_view statement_column_name = "Statement";

/// One table of every row of `parts`, in order: a "Statement" column first (each row's entry of
/// `names`), then every column any part has, in the order first met (a part that lacks a column
/// has it missing). The k-th column of a name in a part is the k-th column of that name in the
/// whole; a part's own column named "Statement" is called "Statement (in file)". Every text is
/// copied into one store. File lines are made unique across the parts:
/// each part's are raised by `line_offsets` (written here: the sum of the earlier parts'
/// last_line). The unreadable cells and the repeated rows of the parts follow their rows.
/// The parts are emptied. Throws processing_error when the texts together pass 4 GB.
statement_table combine_statements(std::vector<statement_table>& parts, const std::vector<std::string>& names,
                                   std::vector<std::uint32_t>& line_offsets, std::size_t threads);

}  // namespace vantoro
