#include "ui/export_messages.h"

#include <algorithm>

namespace vantoro {

QString saved_text(const QString& path, const std::vector<std::string>& shortened_cells, std::size_t max_lines) {
    QString text = "Saved to " + path;
    if (shortened_cells.empty()) return text;
    text += "\n\nShortened to fit a cell:";
    const std::size_t shown = std::min(max_lines, shortened_cells.size());
    for (std::size_t i = 0; i < shown; ++i) text += "\n" + QString::fromStdString(shortened_cells[i]);
    if (shown < shortened_cells.size())
        text += QString("\n\u2026 and %1 more").arg(static_cast<qulonglong>(shortened_cells.size() - shown));
    return text;
}

QString export_failed_text(const QString& path, const QString& reason) {
    return "Could not save to " + path + "\n\n" + reason;
}

}  // namespace vantoro
