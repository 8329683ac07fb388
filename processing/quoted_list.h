// Writing a list of texts the way the user-visible failure messages show it: ['a', 'b'].
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantoro {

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
/// - a byte that is not valid UTF-8 is shown as U+FFFD.
std::string quoted_item(std::string_view item);

/// The items in square brackets, each written by quoted_item, separated by ", ".
/// An empty list is "[]".
std::string quoted_list(const std::vector<std::string>& items);

}  // namespace vantoro
