// The check every file-reading fuzz target makes of a table it was given: as many names as
// columns, every column as long as the table, every text cell inside its store and valid UTF-8.
#pragma once

#include <cstdlib>
#include <string_view>

#include "processing/report_table.h"
#include "processing/unicode_text.h"

namespace vantoro::fuzz {

inline void check_table(const report_table& table) {
    if (table.names.size() != table.columns.size()) std::abort();
    for (const column& col : table.columns) {
        if (col.size() != table.row_count()) std::abort();
        for (const text_cell& cell : col.cells()) {
            if (cell.is_missing()) continue;
            if (std::size_t(cell.offset) + cell.length > col.store()->size()) std::abort();
            if (find_invalid_utf8(col.text_of(cell)) != std::string_view::npos) std::abort();
        }
    }
}

}  // namespace vantoro::fuzz
