// Staging a new file beside its target and renaming it into place, relative to one descriptor of
// the target's folder.
#include "export/staged_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "export/failure_reasons.h"
#include "export/leftover_files.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace fs = std::filesystem;

namespace {

// The same bound as the kernel's for one path lookup.
constexpr int max_link_hops = 40;
// How much copy_from() copies between two looks for a cancel.
constexpr std::size_t copy_step = std::size_t{8} << 20;

// Why a path holding something of type `mode` cannot be replaced by the workbook, or nullopt
// when it can (a regular file).
std::optional<std::string> refusal_for(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return "the path names a folder, not a file";
    if (S_ISFIFO(mode)) return "the path names a named pipe (FIFO), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "the path names a device, not a regular file";
    if (S_ISSOCK(mode)) return "the path names a socket, not a regular file";
    return "the path names something other than a regular file";
}

// Whether users other than this one (and root) can add, rename or remove entries in a folder with
// status `folder`: its group or others may write, or it belongs to another user, who may
// change its permissions at will. The sticky bit does not count here: it keeps others from
// touching this user's entries, not from planting their own.
bool open_to_others(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (folder.st_uid != ::geteuid() && folder.st_uid != 0);
}

// A link of this user or of root is no other user's choice.
bool trusted_owner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The target's folder, open, and what stands under the target's name in it.
struct resolved_target {
    std::string folder;  // its path, with every link in it resolved
    unique_fd folder_fd;
    std::string name;
    std::optional<struct stat> status;  // nullopt: nothing is there
};

// Opens `folder` for the *at() calls, or gives the errno value of the failure. The path is
// resolved first, so that the descriptor can be opened with O_NOFOLLOW and names exactly the
// folder the resolved path names.
unique_fd open_folder(const std::string& folder, std::string& resolved, int& err) {
    char buffer[PATH_MAX];
    if (!::realpath(folder.c_str(), buffer)) {
        err = errno;
        return {};
    }
    resolved = buffer;
    unique_fd fd(::open(buffer, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    err = fd ? 0 : errno;
    return fd;
}

// Where the link `r.name` in `r.folder` points, as a path. The link is opened itself
// (O_PATH|O_NOFOLLOW), so that the owner checked is that of the link then read. Returns `path`
// unchanged when no link stands there any more, so that the caller looks again.
std::string link_destination(const resolved_target& r, const std::string& path) {
    unique_fd link(::openat(r.folder_fd.get(), r.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    struct stat folder {};
    if (!link || ::fstat(link.get(), &st) != 0 || ::fstat(r.folder_fd.get(), &folder) != 0) {
        const int err = errno;
        throw export_error("cannot use the path '" + path + "': " + errno_reason(err));
    }
    if (!S_ISLNK(st.st_mode)) return path;
    if (!trusted_owner(st.st_uid) && open_to_others(folder))
        throw export_error("the path '" + path +
                           "' is a symbolic link owned by another user, in a folder that others can write to; it is "
                           "not followed, so that nobody else can choose which file the export replaces");
    char buffer[PATH_MAX];
    const ssize_t n = ::readlinkat(link.get(), "", buffer, sizeof buffer);
    if (n < 0 || static_cast<std::size_t>(n) == sizeof buffer) {
        const int err = n < 0 ? errno : ENAMETOOLONG;
        throw export_error("cannot read the link '" + path + "': " + errno_reason(err));
    }
    const std::string destination(buffer, static_cast<std::size_t>(n));
    if (destination.empty()) throw export_error("cannot read the link '" + path + "': it is empty");
    return destination.front() == '/' ? destination : (r.folder == "/" ? "" : r.folder) + "/" + destination;
}

// Follows `target` through symbolic links, one at a time, to the folder and name of what is not
// a link. Unlike canonical(), this also resolves a link to nothing, giving the path it names.
resolved_target resolve(std::string path) {
    for (int hops = 0;; ++hops) {
        const fs::path p(path);
        const std::string name = p.filename().string();
        if (name.empty() || name == "." || name == "..") {
            // "folder/", "." or "..": no file name at the end.
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0) {
                const int err = errno;
                throw export_error("cannot use the path '" + path + "': " + errno_reason(err));
            }
            throw export_error(refusal_for(st.st_mode).value_or("the path names a folder, not a file"));
        }
        std::string parent = p.parent_path().string();
        if (parent.empty()) parent = ".";

        resolved_target r;
        int err = 0;
        r.folder_fd = open_folder(parent, r.folder, err);
        // The same words as when the folder's absence shows only as the file cannot be created.
        if (err == ENOENT)
            throw export_error("cannot create a file in the folder '" + parent + "': " + errno_reason(err));
        if (err != 0) throw export_error("cannot use the path '" + path + "': " + errno_reason(err));
        r.name = name;
        struct stat st {};
        if (::fstatat(r.folder_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            if (err == ENOENT) return r;
            throw export_error("cannot use the path '" + path + "': " + errno_reason(err));
        }
        if (!S_ISLNK(st.st_mode)) {
            r.status = st;
            return r;
        }
        if (hops == max_link_hops) throw export_error("cannot use the path: " + errno_reason(ELOOP));
        path = link_destination(r, path);
    }
}

}  // namespace

staged_file::staged_file(const std::string& target) {
    if (target.empty()) throw export_error("no file name was given");
    resolved_target end = resolve(target);
    if (end.status)
        if (auto refusal = refusal_for(end.status->st_mode)) throw export_error(*refusal);
    folder_ = end.folder;
    folder_fd_ = std::move(end.folder_fd);
    target_name_ = end.name;
    target_path_ = (folder_ == "/" ? "" : folder_) + "/" + target_name_;
    remove_leftover_staged_files(folder_fd_.get(), target_name_);

    // An unpredictable name, created here with O_EXCL and O_NOFOLLOW: nothing another user put
    // in the folder can be opened by mistake for this file.
    int err = EEXIST;  // the cause of the last failed attempt
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        staged_name_ = staged_file_name(target_name_, ::getpid(), unpredictable_number());
        // 0666 before the umask: the permissions any new file of the user gets.
        file_ = unique_fd(::openat(folder_fd_.get(), staged_name_.c_str(),
                                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        err = file_ ? 0 : errno;
    }
    if (err != 0) {
        staged_name_.clear();
        throw export_error("cannot create a file in the folder '" + folder_ + "': " + errno_reason(err));
    }
    if (end.status) {
        // Replacing a file keeps its owner where allowed and its permissions, as saving over it
        // in place would; setuid and setgid are dropped: a workbook is no program, and a copied
        // bit would give a new file rights that nobody granted it.
        (void)::fchown(file_.get(), end.status->st_uid, end.status->st_gid);
        (void)::fchmod(file_.get(), end.status->st_mode & 0777);
    }
}

staged_file::~staged_file() {
    if (!committed_) discard();
}

void staged_file::copy_from(int source, work_progress* progress) {
    if (::ftruncate(file_.get(), 0) != 0) write_failed(errno);
    off_t in = 0;
    off_t out = 0;
    // The kernel copies between files without passing the bytes through this process, and on
    // some file systems shares the blocks instead; where it cannot, the bytes go through a buffer.
    bool kernel_copy = true;
    std::vector<char> buffer;
    for (;;) {
        check_cancelled(progress);
        if (kernel_copy) {
            const ssize_t n = ::copy_file_range(source, &in, file_.get(), &out, copy_step, 0);
            if (n > 0) continue;
            if (n == 0) return;
            const int err = errno;
            if (err == EINTR) continue;
            if (out == 0 && (err == EXDEV || err == ENOSYS || err == EINVAL || err == EOPNOTSUPP || err == EPERM)) {
                kernel_copy = false;
                continue;
            }
            write_failed(err);
        }
        if (buffer.empty()) buffer.resize(copy_step);
        const ssize_t n = ::pread(source, buffer.data(), buffer.size(), in);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            throw export_error("cannot read the packed workbook back: " + errno_reason(err));
        }
        if (n == 0) return;
        in += n;
        for (ssize_t written = 0; written < n;) {
            const ssize_t w = ::pwrite(file_.get(), buffer.data() + written, static_cast<std::size_t>(n - written), out);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) write_failed(errno);
            written += w;
            out += w;
        }
    }
}

void staged_file::write_failed(int err) const {
    throw export_error("writing the workbook failed: " + errno_reason(err));
}

void staged_file::commit(const std::function<void(replace_step)>& step) {
    // Flush the content before the rename, so that a crash cannot leave the target renamed
    // to a file whose data never reached the disk.
    if (::fsync(file_.get()) != 0) {
        const int err = errno;
        discard();
        throw export_error("cannot save the file to disk: " + errno_reason(err));
    }
    if (step) step(replace_step::before_rename);

    // The rename goes by name: the name must still be this object's file.
    if (!name_is_file(folder_fd_.get(), staged_name_.c_str(), file_.get())) {
        // discard() forgets the name; the message names the file.
        const std::string staged = staged_name_;
        discard();
        folder_changed("the export's temporary file '" + staged + "' was moved or replaced, so nothing was saved");
    }
    // The target was checked when the export began; look again just before replacing it.
    struct stat st {};
    if (::fstatat(folder_fd_.get(), target_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        std::optional<std::string> refusal = S_ISLNK(st.st_mode)
            ? std::optional<std::string>("a link appeared at the path during the export")
            : refusal_for(st.st_mode);
        if (refusal) {
            discard();
            throw export_error(*refusal);
        }
    }
    if (::renameat(folder_fd_.get(), staged_name_.c_str(), folder_fd_.get(), target_name_.c_str()) != 0) {
        const int err = errno;
        discard();
        throw export_error("cannot replace '" + target_path_ + "': " + errno_reason(err));
    }
    renamed_ = true;
    if (step) step(replace_step::after_rename);

    // Another user who can write in the folder may have swapped the staged file for something
    // of theirs just before the rename, or the target just after it.
    if (!name_is_file(folder_fd_.get(), target_name_.c_str(), file_.get()))
        folder_changed("'" + target_name_ + "' is not the file the export wrote");
    committed_ = true;

    // Make the rename itself durable. The new file is in place already, so a failure here is
    // not reported.
    (void)::fsync(folder_fd_.get());
}

void staged_file::folder_changed(const std::string& what) {
    throw export_error("the folder '" + folder_ + "' was changed by someone else during the export: " + what);
}

void staged_file::discard() noexcept {
    // Once renamed, the file is no longer this object's to remove: whatever stands under either
    // name now may be someone else's.
    if (!file_ || renamed_ || staged_name_.empty()) return;
    // Only the file this object made is removed, by its name relative to the folder; whatever
    // another user may have put under that name stays. Its space is given back when the
    // descriptor closes.
    if (name_is_file(folder_fd_.get(), staged_name_.c_str(), file_.get()))
        (void)::unlinkat(folder_fd_.get(), staged_name_.c_str(), 0);
    staged_name_.clear();
}

}  // namespace vantoro
