#include "ui/logic/tab_separated.h"

namespace vantoro {

namespace {

bool needs_quotes(const std::string& cell) {
    return cell.find_first_of("\t\n\r") != std::string::npos || (!cell.empty() && cell.front() == '"');
}

void append_cell(std::string& out, const std::string& cell) {
    if (!needs_quotes(cell)) {
        out += cell;
        return;
    }
    out += '"';
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string tab_separated(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) out += '\n';
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c > 0) out += '\t';
            append_cell(out, rows[r][c]);
        }
    }
    return out;
}

}  // namespace vantoro
