// The files dropped on the drop label: the list text that carries them, and the ".csv" test.
//
// Dropped paths travel as one text in Tcl list notation, the form desktop drag-and-drop layers
// commonly hand over: items separated by whitespace, an item holding blanks wrapped in braces
// ("{/home/me/my report.csv} /tmp/b.csv").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantoro {

/// Splits a list text into its items: braces group an item verbatim (nested braces included),
/// double quotes group an item with backslash escapes, any other item runs to the next
/// whitespace with backslash escapes ("\ " is a blank, "\n" a line feed, "\x" any other x).
/// nullopt when the text is malformed: an unmatched brace or quote, or a closing brace or quote
/// followed by something other than whitespace.
std::optional<std::vector<std::string>> split_drop_list(std::string_view text);

/// The list text of `paths`, which split_drop_list() turns back into the same paths.
std::string join_drop_list(const std::vector<std::string>& paths);

/// The first path of a dropped list text. When the text does not split or holds no item, the
/// whole text with every leading and trailing "{" and "}" removed.
std::string first_dropped_path(std::string_view text);

/// Whether `path` ends with ".csv" in any letter case ("REPORT.CSV" does, "report.xlsx" not).
bool is_csv_path(std::string_view path);

}  // namespace vantoro
