// Staging a new file beside its target and renaming it into place, relative to one descriptor of
// the target's folder.
#include "export/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "export/failure_reasons.h"
#include "export/leftover_files.h"
#include "export/target_path.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace {

// How much copy_from() copies between two looks for a cancel.
constexpr std::size_t copy_step = std::size_t{8} << 20;

// Exchanges the names `a` and `b` in the folder open at `folder`: each then names what the other
// named. Both must exist.
int exchange_names(int folder, const char* a, const char* b) {
    return ::renameat2(folder, a, folder, b, RENAME_EXCHANGE);
}

// Whether a failed renameat2() says that the file system has no such rename, rather than that
// this rename failed.
bool rename_flag_unsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

// The status of `name` in the folder open at `folder`, not following a link; nullopt when nothing
// is there or it cannot be looked at.
std::optional<struct stat> entry_status(int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return st;
}

}  // namespace

staged_file::staged_file(const std::string& target, save_wording words) : words_(std::move(words)) {
    if (target.empty()) throw export_error("no file name was given");
    requested_path_ = absolute_path(target);
    target_location end = locate_target(requested_path_, words_);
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
        // Should another save's clean-up have taken the new file for a leftover in the moment
        // before the lock, it is removing it: make another.
        if (file_ && (!lock_while_in_use(file_.get()) ||
                      !name_is_file(folder_fd_.get(), staged_name_.c_str(), file_.get()))) {
            file_.reset();
            err = EEXIST;
        }
    }
    if (err != 0) {
        staged_name_.clear();
        std::string reason = "cannot create a file in the folder '" + folder_ + "': " + errno_reason(err);
        if (err == EACCES && end.status &&
            ::faccessat(folder_fd_.get(), target_name_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0)
            reason += "; the file itself may be written, but it is only ever replaced whole, by a new file made "
                      "beside it, so it stays as it was";
        throw export_error(reason);
    }
    if (end.status) {
        // Replacing a file keeps its owner where allowed and its permissions, as saving over it
        // in place would; setuid and setgid are dropped: a saved file is no program, and a copied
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

void staged_file::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t w = ::write(file_.get(), bytes.data(), bytes.size());
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) write_failed(w < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
}

void staged_file::write_failed(int err) const {
    throw export_error("writing " + words_.content + " failed: " + errno_reason(err));
}

void staged_file::confirm_path_unchanged() {
    // The folder may have been renamed away during the save, and something else put where it
    // was: what the path leads to now is what the user asked for.
    std::optional<target_location> now;
    try {
        now = locate_target(requested_path_, words_);
    } catch (const export_error&) {
    }
    struct stat reached {};
    struct stat held {};
    if (now && now->name == target_name_ && ::fstat(now->folder_fd.get(), &reached) == 0 &&
        ::fstat(folder_fd_.get(), &held) == 0 && same_file(reached, held))
        return;
    discard();
    folder_changed("the path '" + requested_path_ + "' no longer leads to this folder, so nothing was saved");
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
        folder_changed(words_.work + "'s temporary file '" + staged + "' was moved or replaced, so nothing was saved");
    }
    // The target was checked when the save began; look again just before replacing it.
    const std::optional<struct stat> old_file = entry_status(folder_fd_.get(), target_name_);
    if (old_file) {
        std::optional<std::string> refusal = S_ISLNK(old_file->st_mode)
            ? std::optional<std::string>("a link appeared at the path during " + words_.work)
            : refusal_for(old_file->st_mode);
        if (refusal) {
            discard();
            throw export_error(*refusal);
        }
    }
    confirm_path_unchanged();
    // Over an old file the names are exchanged, so that the old file stays at hand until the
    // target is confirmed; to a free name, a rename that never replaces what may appear there
    // meanwhile. A file system without these renames gets the plain one.
    bool exchanged = false;
    int result = old_file ? exchange_names(folder_fd_.get(), staged_name_.c_str(), target_name_.c_str())
                          : ::renameat2(folder_fd_.get(), staged_name_.c_str(), folder_fd_.get(),
                                        target_name_.c_str(), RENAME_NOREPLACE);
    if (result == 0) exchanged = old_file.has_value();
    else if (rename_flag_unsupported(errno))
        result = ::renameat(folder_fd_.get(), staged_name_.c_str(), folder_fd_.get(), target_name_.c_str());
    if (result != 0) {
        const int err = errno;
        discard();
        if (err == EEXIST || (err == ENOENT && old_file))
            folder_changed("'" + target_name_ + "' was created or removed by someone else just before it was "
                           "replaced, so nothing was saved");
        throw export_error("cannot replace '" + target_path_ + "': " + errno_reason(err));
    }
    renamed_ = true;
    if (step) step(replace_step::after_rename);

    // Another user who can write in the folder may have swapped the staged file for something
    // of theirs just before the rename, or the target just after it.
    if (!name_is_file(folder_fd_.get(), target_name_.c_str(), file_.get())) {
        if (exchanged) restore_target(old_file);
        else restore_target(std::nullopt);
        folder_changed("'" + target_name_ + "' is not the file " + words_.work + " wrote");
    }
    committed_ = true;
    // The exchange left the old file under the staged name; it goes now, unless someone else
    // has put something there meanwhile.
    if (exchanged) {
        const std::optional<struct stat> left = entry_status(folder_fd_.get(), staged_name_);
        if (left && same_file(*left, *old_file)) (void)::unlinkat(folder_fd_.get(), staged_name_.c_str(), 0);
    }

    // Make the rename itself durable. The new file is in place already, so a failure here is
    // not reported.
    (void)::fsync(folder_fd_.get());
}

void staged_file::restore_target(const std::optional<struct stat>& old_file) noexcept {
    // Someone else changed names in the folder between the checks and the rename. Where the old
    // file still stands under the staged name (the exchange put it there), it goes back; where
    // this object's own checked file does, it goes to the target. A few rounds, should the other
    // user keep swapping.
    struct stat own {};
    if (::fstat(file_.get(), &own) != 0) return;
    const auto is_old = [&](const std::optional<struct stat>& st) { return st && old_file && same_file(*st, *old_file); };
    const auto is_own = [&](const std::optional<struct stat>& st) { return st && same_file(*st, own); };
    constexpr int rounds = 4;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<struct stat> at_target = entry_status(folder_fd_.get(), target_name_);
        if (is_old(at_target) || is_own(at_target)) return;
        const std::optional<struct stat> at_staged = entry_status(folder_fd_.get(), staged_name_);
        if (!is_old(at_staged) && !is_own(at_staged)) break;
        if (at_target) (void)exchange_names(folder_fd_.get(), staged_name_.c_str(), target_name_.c_str());
        else
            (void)::renameat2(folder_fd_.get(), staged_name_.c_str(), folder_fd_.get(), target_name_.c_str(),
                              RENAME_NOREPLACE);
    }
    // Neither file is within reach: at least what another user put at the target (a link, or a
    // file of theirs) does not stay there as if this save had made it. Taking a name away harms
    // nobody here: whoever could swap names in this folder could remove them too.
    const std::optional<struct stat> at_target = entry_status(folder_fd_.get(), target_name_);
    if (at_target && !is_old(at_target) && !is_own(at_target) &&
        (S_ISLNK(at_target->st_mode) || at_target->st_uid != ::geteuid()))
        (void)::unlinkat(folder_fd_.get(), target_name_.c_str(), 0);
}

void staged_file::folder_changed(const std::string& what) {
    throw export_error("the folder '" + folder_ + "' was changed by someone else during " + words_.work + ": " + what);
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
