// Finding the header of a statement that does not start with it: title lines, an account line or
// blank lines above the table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantoro {

/// The file line of the header in `text` (UTF-8 from the record at `begin`, which starts on file
/// line `first_line`), split at `delimiter`. `whole_text` tells whether `text` holds the whole
/// file. Only the first records (about 64 KB) are looked at.
///
/// The first record stays the header when no later record in the sample has more non-empty
/// fields than it has fields and its headers name the five required columns, so every report
/// that reads with its first line as header reads as before; it stays too when it has a header's
/// shape: at least two fields, every one a non-empty text (not a number), no later record with
/// more non-empty fields than it has fields, and at least half of the later records with as many
/// fields as it. Otherwise the header is the first later record of that shape that also names a
/// column whose later values are mostly numbers with a word (units, money: a table without a
/// header has no row that stands out from the rows below it this way), and that stands below
/// every data row of its table: a record no wider than it with numbers in all the columns where
/// it names numbers is data, never a title line, so a header repeated part way down (one
/// statement pasted under another) stays a row. A first record that reads as a header with one
/// empty name (four fields or more, all others names that are no numbers) stays unless the later
/// record names the required columns. When no record qualifies, the first record stays.
std::size_t detect_header_line(const std::string& path, std::string_view text, std::size_t begin,
                               std::size_t first_line, char32_t delimiter, bool whole_text);

}  // namespace vantoro
