// Writing a list of texts the way the user-visible failure messages show it: ['a', 'b'].
// A message stays readable whatever the report holds: a list shows a few dozen items, an item a
// line's worth of characters, so a header line of a megabyte gives a message of a few kilobytes,
// built in time proportional to what is shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vantoro {

// The most items a shown list holds, and the most characters a shown text keeps.
inline constexpr std::size_t shown_list_items = 30;
inline constexpr std::size_t shown_text_chars = 80;

/// `text` as a message shows it: unchanged up to `max_chars` characters; a longer text keeps its
/// first `max_chars` characters, followed by "…". Characters are counted as UTF-8 sequences (a
/// byte that is not valid UTF-8 counts as one), and the text is never cut inside one.
std::string shown_text(std::string_view text, std::size_t max_chars = shown_text_chars);

/// One item of a shown list. The item stands in single quotes, unchanged apart from escapes;
/// letters outside ASCII stay as they are (Python's repr of a string, which users of such
/// messages know):
/// - an item holding a single quote and no double quote stands in double quotes instead;
/// - an item holding both stands in single quotes with each single quote written \';
/// - a backslash is written twice, a tab, line feed and carriage return as \t, \n and \r;
/// - any other character that cannot be printed (control and format characters, separators
///   other than the ASCII blank, unassigned and private-use code points) is written \xNN up to
///   U+00FF, \uNNNN up to U+FFFF and \UNNNNNNNN above, in lower-case hex, so a no-break space
///   in a header shows as \xa0 instead of passing for a blank;
/// - a byte that is not valid UTF-8 is shown as U+FFFD;
/// - an item longer than `max_chars` characters shows its first `max_chars` characters and then
///   "…" inside the quotes ('Store Name of a very long…'); the quote is chosen by those alone.
std::string quoted_item(std::string_view item, std::size_t max_chars = shown_text_chars);

/// The items in square brackets, each written by quoted_item, separated by ", ". A list of more
/// than `max_items` items shows the first `max_items` and then "… and N more" for the rest:
/// ['a', 'b', … and 970 more]. An empty list is "[]".
std::string quoted_list(const std::vector<std::string>& items, std::size_t max_items = shown_list_items);

}  // namespace vantoro
