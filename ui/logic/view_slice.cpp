#include "ui/logic/view_slice.h"

#include <algorithm>

namespace vantoro {

namespace {

column first_rows(const column& col, std::size_t rows) {
    if (col.is_number()) return column::numbers({col.values().begin(), col.values().begin() + rows});
    return column::text(col.store(), text_cells(col.cells().begin(), col.cells().begin() + rows));
}

report_table slice(const report_table& table, const std::vector<std::size_t>& shown, std::size_t max_rows) {
    const std::size_t rows = std::min(max_rows, table.row_count());
    report_table out;
    out.set_row_count(rows);
    for (std::size_t c : shown) out.add_column(table.names[c], first_rows(table.columns[c], rows));
    return out;
}

}  // namespace

report_table view_slice(const report_table& table, std::size_t max_rows) {
    std::vector<std::size_t> shown(table.column_count());
    for (std::size_t c = 0; c < shown.size(); ++c) shown[c] = c;
    return slice(table, shown, max_rows);
}

report_table view_slice(const report_table& table, const std::vector<std::string>& names, std::size_t max_rows) {
    std::vector<std::size_t> shown;
    for (const auto& name : names) {
        const std::size_t before = shown.size();
        for (std::size_t c = 0; c < table.column_count(); ++c)
            if (table.names[c] == name) shown.push_back(c);
        if (shown.size() == before) throw processing_error("Column '" + name + "' is missing from the report.");
    }
    return slice(table, shown, max_rows);
}

}  // namespace vantoro
