// Splitting the four tables of a result bundle into worksheets.
#include "export/sheet_plan.h"

#include <algorithm>
#include <string>

#include "export/failure_reasons.h"
#include "export/workbook_writer.h"

namespace vantoro {

// Walks the four tables in a fixed order and cuts each into consecutive row ranges, one sheet_part
// per range. No cell is copied: the parts point into `bundle`, which must outlive them and stay
// unmoved.
std::vector<sheet_part> plan_sheets(const result_bundle& bundle, std::size_t max_data_rows, std::size_t max_columns) {
    struct table_source {
        const char* name;
        const report_table& table;
        bool has_period_list;
    };
    const table_source tables[] = {
        {"Store_Summary", bundle.store_summary, true},
        {"Detail_Extended", bundle.detail_ext, true},
        {"Region_Summary", bundle.region, true},
        {"Raw_Cleaned", bundle.df_cleaned, false},
    };

    // With a limit of 0 `first` would never advance, and the loop below would add parts without
    // end for a table that has rows.
    max_data_rows = std::max<std::size_t>(max_data_rows, 1);
    std::vector<sheet_part> parts;
    for (const table_source& source : tables) {
        const report_table& table = source.table;
        if (table.column_count() > max_columns)
            throw export_error("the sheet \"" + std::string(source.name) + "\" would have " +
                               with_thousands(table.column_count()) + " columns, more than the " +
                               with_thousands(max_columns) + " a sheet holds");
        // Stays all false for Raw_Cleaned, so an overlong text there fails the export even in a
        // column named "Sales Period".
        std::vector<bool> shortenable(table.column_count(), false);
        if (source.has_period_list)
            for (std::size_t c = 0; c < table.column_count(); ++c)
                shortenable[c] = table.names[c] == "Sales Period" && table.columns[c].is_text();

        const std::size_t rows = table.row_count();
        std::size_t first = 0;
        std::size_t number = 1;
        // The body runs before the test, so a table without rows still gets one sheet with its
        // header.
        do {
            sheet_part part;
            part.name = number == 1 ? source.name : std::string(source.name) + " (" + std::to_string(number) + ")";
            part.table = &table;
            part.first_row = first;
            // With 25 rows and a limit of 10, the parts start at 0, 10 and 20 and hold 10, 10 and
            // 5 rows.
            part.rows = std::min(max_data_rows, rows - first);
            part.shortenable = shortenable;
            first += part.rows;
            ++number;
            parts.push_back(std::move(part));
        } while (first < rows);
    }
    return parts;
}

}  // namespace vantoro
