// Which data style (the number format) each cell style of an ODS workbook shows its values with.
// liborcus reads an ODS workbook's cell styles, but not the style:data-style-name that joins a
// cell style to its data style, nor styles.xml's common styles, so a date cell shown as a month
// would read as its day.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "processing/reading/workbook_grid.h"

namespace vantoro {

/// A cell style's data style and the style it inherits from (either may be empty).
struct ods_cell_style {
    std::string data_style;
    std::string parent;
};

/// The styles of an ODS workbook that tell how its dates show, by name.
struct ods_styles {
    std::unordered_map<std::string, ods_cell_style> cells;
    /// Each date data style: a day (with or without the time) or only the month.
    std::unordered_map<std::string, number_shown> dates;
    /// content.xml's automatic table-cell styles that hold cell properties, in document order:
    /// liborcus numbers these as cell formats 1, 2, ... (and every other cell style as a named
    /// style), and names a cell's style by that number.
    std::vector<std::string> automatic_with_properties;

    /// How a date of cell style `name` shows: its data style's way, or its parents', or
    /// number_shown::number when no date data style is found.
    number_shown date_shown_by(const std::string& name) const;
};

/// The table-cell and date styles of the ODS workbook at `path`: the automatic styles at the start
/// of content.xml (read only up to the sheets' data) and the styles of styles.xml; a name in both
/// is content.xml's. Empty when neither part can be read: the dates then show their day.
ods_styles read_ods_styles(const std::string& path);

}  // namespace vantoro
