// The XML of a workbook's parts other than the worksheets' rows: the package's content types and
// relations, the workbook, its styles and theme, its document properties, and the opening and
// closing of each worksheet. They are the very bytes the workbook library wrote before this
// program wrote its workbooks itself, so that every reader sees the same workbook as before.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vantoro {

// The cells a worksheet holds reach from (first_row, first_col) to (last_row, last_col), 0-based;
// `empty` when it holds none.
struct sheet_extent {
    bool empty = true;
    std::uint32_t first_row = 0;
    std::uint32_t last_row = 0;
    std::uint32_t first_col = 0;
    std::uint32_t last_col = 0;
};

// The worksheet part's name in the package for the 0-based `index`: "xl/worksheets/sheet1.xml".
std::string worksheet_part_name(std::size_t index);

// A worksheet's XML up to and including the opening of its rows (<sheetData>), with its
// dimension; `selected` for the first sheet, which the workbook opens on.
std::string worksheet_head_xml(const sheet_extent& extent, bool selected);
// The rest after the last row. An empty sheet has "<sheetData/>" in its head instead.
std::string_view worksheet_tail_xml(const sheet_extent& extent);

std::string content_types_xml(std::size_t sheet_count);
std::string_view package_relations_xml();
std::string workbook_relations_xml(std::size_t sheet_count);
std::string workbook_xml(const std::vector<std::string>& sheet_names);
std::string_view styles_xml();
std::string_view theme_xml();
// The document properties, created and modified at `created` (UTC).
std::string core_properties_xml(std::time_t created);
std::string app_properties_xml(const std::vector<std::string>& sheet_names);

}  // namespace vantoro
