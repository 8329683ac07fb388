// The files dropped on the drop label: the list text that carries them, and which names are
// taken as statements (".csv" and the workbook endings; in a folder also ".tsv" and ".txt").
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

/// Whether `path` ends as a workbook does: ".xlsx", ".xlsm", ".ods" or ".xls", in any letter case.
/// Only what a drop takes goes by the name; the load tells a workbook from text by its content.
bool is_workbook_path(std::string_view path);

/// The open dialogs' file-type filters: statements (text files and workbooks) first, then each kind.
inline constexpr const char* statement_open_filter =
    "Statements (*.csv *.tsv *.txt *.xlsx *.xlsm *.ods *.xls);;CSV (*.csv);;Workbooks (*.xlsx *.xlsm *.ods *.xls)";

/// Whether a dropped `path` is taken as a statement: a CSV file or a workbook by its name.
bool is_droppable_path(std::string_view path);

/// Whether a file called `name`, found in a folder, is read as a statement of the folder: not
/// hidden (no leading "."), ending in ".csv", ".tsv" or ".txt" or as a workbook, in any letter case.
bool is_statement_file_name(std::string_view name);

}  // namespace vantoro
