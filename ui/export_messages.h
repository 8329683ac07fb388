// The texts the window shows after an export.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace vantoro {

// "Saved to PATH", then, when texts had to be shortened to fit their cells, a blank line,
// "Shortened to fit a cell:" and one line per shortened text: at most `max_lines` of them, then
// "… and N more".
QString saved_text(const QString& path, const std::vector<std::string>& shortened_cells,
                   std::size_t max_lines = 20);

// The text of the "Export failed" dialog: the path and the reason.
QString export_failed_text(const QString& path, const QString& reason);

}  // namespace vantoro
