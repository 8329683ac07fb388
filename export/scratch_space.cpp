// Estimating and checking the temporary space of a workbook export.
#include "export/scratch_space.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

#include "export/workbook_writer.h"

namespace vantoro {

namespace {

// Markup of one cell with a reference of up to ten characters: <c r="XFD1048576" t="inlineStr">
// <is><t> and the closing tags for a text; the tags and the longest "%.16G" form of a number.
constexpr std::uint64_t text_cell_markup = 56;
constexpr std::uint64_t number_cell_bytes = 52;
// <row r="1048576" spans="1:16384"> and </row>.
constexpr std::uint64_t row_markup = 40;

std::uint64_t megabytes(std::uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }

}  // namespace

std::uint64_t estimated_sheet_bytes(const report_table& table) {
    const std::uint64_t rows = table.row_count();
    std::uint64_t bytes = row_markup;  // the header row
    for (const auto& name : table.names) bytes += text_cell_markup + name.size();
    bytes += rows * row_markup;
    for (const column& col : table.columns) {
        if (col.is_number()) {
            bytes += rows * number_cell_bytes;
            continue;
        }
        std::uint64_t text_bytes = 0;
        for (const text_cell& cell : col.cells())
            if (!cell.is_missing()) text_bytes += cell.length;
        bytes += rows * text_cell_markup + text_bytes;
    }
    return bytes;
}

void require_free_space(const std::string& folder, std::uint64_t needed) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0)
        throw export_error("cannot use the temporary folder '" + folder + "': " + std::strerror(errno));
    const std::uint64_t available = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (available < needed)
        throw export_error("not enough free space in the temporary folder '" + folder + "': about " +
                           std::to_string(megabytes(needed)) + " MB needed, " +
                           std::to_string(megabytes(available)) + " MB free");
}

}  // namespace vantoro
