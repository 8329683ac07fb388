// Estimating and checking the temporary space of a workbook export.
#include "export/scratch_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "export/failure_reasons.h"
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
    return estimated_sheet_bytes(table, 0, table.row_count());
}

std::uint64_t estimated_sheet_bytes(const report_table& table, std::size_t first_row, std::size_t row_count) {
    const std::uint64_t rows = row_count;
    std::uint64_t bytes = row_markup;  // the header row
    for (const auto& name : table.names) bytes += text_cell_markup + name.size();
    bytes += rows * row_markup;
    for (const column& col : table.columns) {
        if (col.is_number()) {
            bytes += rows * number_cell_bytes;
            continue;
        }
        std::uint64_t text_bytes = 0;
        const text_cell* cells = col.cells().data() + first_row;
        for (std::size_t r = 0; r < row_count; ++r)
            if (!cells[r].is_missing()) text_bytes += cells[r].length;
        bytes += rows * text_cell_markup + text_bytes;
    }
    return bytes;
}

std::string choose_scratch_folder(const std::string& target_folder) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir ? tmpdir : "/tmp";
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::access(folder.c_str(), W_OK | X_OK) != 0)
        return target_folder;
    return folder;
}

void require_free_space(const std::string& folder, std::uint64_t needed) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0)
        throw export_error("cannot use the temporary folder '" + folder + "': " + errno_reason(errno));
    const std::uint64_t available = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (available < needed)
        throw export_error("not enough free space in the temporary folder '" + folder + "': about " +
                           std::to_string(megabytes(needed)) + " MB needed, " +
                           std::to_string(megabytes(available)) + " MB free");
}

}  // namespace vantoro
