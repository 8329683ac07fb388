// The temporary space of a workbook export: its size, and the private folder that holds it.
#include "export/scratch_space.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "export/failure_reasons.h"
#include "export/leftover_files.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace {

// Markup of one cell with a reference of up to ten characters: <c r="XFD1048576" t="inlineStr">
// <is><t> and the closing tags for a text; the tags and the longest number text (24 characters).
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

namespace {

// Whether a folder with status `st` keeps others from renaming or replacing what this user makes
// in it: it belongs to this user or root, and whoever else may write in it cannot touch entries
// that are not theirs (the sticky bit).
bool guards_its_entries(const struct stat& st) {
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return false;
    const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !others_write || (st.st_mode & S_ISVTX) != 0;
}

// Whether `folder` is a folder this process can make entries in and that, with every folder
// above it, guards its entries. The check goes up the resolved path: a folder that another user
// could rename would let that user move a whole chain of folders below it.
bool closed_to_others(const std::string& folder) {
    if (folder.empty()) return false;
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved)) return false;
    std::string path = resolved;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    for (;;) {
        if (::lstat(path.c_str(), &st) != 0 || !guards_its_entries(st)) return false;
        if (path == "/") return true;
        const std::size_t slash = path.rfind('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

// The user's cache folder, or "" when neither XDG_CACHE_HOME nor HOME names one.
std::string cache_folder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache";
    return {};
}

}  // namespace

std::string choose_scratch_folder(const std::string& target_folder) {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string temporary = tmpdir ? tmpdir : "/tmp";
    if (closed_to_others(temporary)) return temporary;
    if (closed_to_others(target_folder)) return target_folder;
    const std::string cache = cache_folder();
    if (!cache.empty()) {
        (void)::mkdir(cache.c_str(), 0700);
        if (closed_to_others(cache)) return cache;
    }
    throw export_error("found no folder for temporary files that other users cannot change: the temporary folder '" +
                       temporary + "', the folder '" + target_folder + "'" +
                       (cache.empty() ? std::string() : " and the cache folder '" + cache + "'") +
                       " are open to other users or not writable");
}

scratch_folder::scratch_folder(const std::string& target_folder) {
    const std::string base = choose_scratch_folder(target_folder);
    place_ = base;
    base_fd_ = unique_fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!base_fd_ || ::fstat(base_fd_.get(), &st) != 0) {
        const int err = errno;
        throw export_error("cannot use the temporary folder '" + base + "': " + errno_reason(err));
    }
    // The folder that was checked by its path may have been replaced since; its descriptor is
    // what counts from here on.
    if (!guards_its_entries(st))
        throw export_error("the temporary folder '" + base + "' was changed during the export: other users can now "
                           "change what is in it");
    remove_leftover_scratch_folders(base_fd_.get());

    const long pid = static_cast<long>(::getpid());
    int err = EEXIST;  // the cause of the last failed attempt
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        name_ = scratch_folder_name(pid, unpredictable_number());
        if (::mkdirat(base_fd_.get(), name_.c_str(), 0700) != 0) {
            err = errno;
            continue;
        }
        fd_ = unique_fd(::openat(base_fd_.get(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        err = fd_ ? 0 : errno;
        // Locked for the export's life, so that no other export takes it for a killed one's
        // leftover. Should one have done so in the moment before the lock, it is removing the
        // folder: make another.
        if (fd_ && (!lock_while_in_use(fd_.get()) || !name_is_file(base_fd_.get(), name_.c_str(), fd_.get()))) {
            fd_.reset();
            err = EEXIST;
        }
    }
    if (err != 0)
        throw export_error("cannot create a folder in the temporary folder '" + base + "': " + errno_reason(err));
    path_ = (base.back() == '/' ? base : base + "/") + name_;

    // The umask may have taken the owner's bits; the mode must be exactly 0700 either way.
    err = !fd_ || ::fchmod(fd_.get(), 0700) != 0 || ::fstat(fd_.get(), &st) != 0 ? errno : 0;
    if (err != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
        if (fd_) {
            remove_folder_entries(fd_.get());
            if (name_is_file(base_fd_.get(), name_.c_str(), fd_.get()))
                (void)::unlinkat(base_fd_.get(), name_.c_str(), AT_REMOVEDIR);
            fd_.reset();
        }
        throw export_error("cannot make the private folder '" + path_ + "': " +
                           (err != 0 ? errno_reason(err) : std::string("another user changed it")));
    }

    // The descriptor's own path pins the folder: renaming a folder above it cannot send the
    // library elsewhere.
    library_folder_ = "/proc/self/fd/" + std::to_string(fd_.get());
    struct stat pinned {};
    if (::stat(library_folder_.c_str(), &pinned) != 0 || !same_file(pinned, st)) library_folder_ = path_;
}

scratch_folder::~scratch_folder() {
    if (!fd_) return;
    remove_folder_entries(fd_.get());
    if (name_is_file(base_fd_.get(), name_.c_str(), fd_.get()))
        (void)::unlinkat(base_fd_.get(), name_.c_str(), AT_REMOVEDIR);
}

std::string scratch_folder::library_path(const std::string& name) const { return library_folder_ + "/" + name; }

unique_fd scratch_folder::open_for_reading(const std::string& name) const {
    unique_fd file(::openat(fd_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file)
        throw export_error("cannot read '" + name + "' in the temporary folder '" + path_ + "': " +
                           errno_reason(errno));
    return file;
}

void scratch_folder::remove(const std::string& name) const noexcept { (void)::unlinkat(fd_.get(), name.c_str(), 0); }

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
