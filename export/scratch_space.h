// The private folder where a workbook is packed before it goes to the target's folder, and the
// size of the sheets' XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "export/unique_fd.h"
#include "processing/report_table.h"

namespace vantoro {

// The size of the worksheet XML that `table` becomes, estimated on the generous side: per cell
// the markup with its reference plus the text's bytes, per row the row markup.
std::uint64_t estimated_sheet_bytes(const report_table& table);
// The same for the `rows` rows from `first_row` on, below the header row.
std::uint64_t estimated_sheet_bytes(const report_table& table, std::size_t first_row, std::size_t rows);

// The place for the export's private folder (below): TMPDIR, or /tmp when TMPDIR is not set;
// when that is empty, missing, not writable or open to other users, `target_folder` (where the
// workbook goes, so known to be usable) if it is closed to them; else the user's cache folder
// ($XDG_CACHE_HOME, or ~/.cache, made when missing). A place is closed to other users when it
// and every folder above it belong to this user or root and either deny writing to group and
// others or carry the sticky bit (as /tmp does): then nobody else can rename or replace what
// this process makes there. Throws export_error when no place qualifies.
std::string choose_scratch_folder(const std::string& target_folder);

// A folder of this process's own, mode 0700, made in the place choose_scratch_folder() names,
// for what is opened there by name: the packed workbook, which minizip opens by its path. Nobody
// else can enter it, plant a file or link there, or swap what is there, so opening by name is
// safe in it. Making one removes the private folders that killed
// exports left in the same place; destroying one removes it and all it holds, by name only,
// never following a link.
class scratch_folder {
public:
    explicit scratch_folder(const std::string& target_folder);
    ~scratch_folder();
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    // Where the folder is.
    const std::string& path() const { return path_; }
    // The place it was made in (TMPDIR, say), as messages name it: the private folder itself is
    // gone once the export ends. On the same file system, so its free space is the folder's.
    const std::string& place() const { return place_; }
    // The path of the file `name` in this folder, for a library that opens files by name. It goes through this
    // process's open descriptor of the folder (/proc/self/fd/N) where the system offers that, so
    // it reaches this very folder even if a folder above it were renamed meanwhile.
    std::string library_path(const std::string& name) const;
    // The folder path to give the library as its temporary folder, in the same way.
    const std::string& library_folder() const { return library_folder_; }
    // Opens `name` in this folder for reading, never through a link; throws export_error.
    unique_fd open_for_reading(const std::string& name) const;
    // Removes `name` from this folder; best effort.
    void remove(const std::string& name) const noexcept;

private:
    std::string path_;
    std::string place_;
    std::string name_;
    std::string library_folder_;
    unique_fd base_fd_;
    unique_fd fd_;
};

// Throws export_error when the file system of `folder` has fewer than `needed` bytes free.
//
// For work that needs a known amount of temporary space and should fail before it starts rather
// than part way.
void require_free_space(const std::string& folder, std::uint64_t needed);

}  // namespace vantoro
