// Staging a new file beside its target and renaming it into place.
#include "export/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>

#include "export/failure_reasons.h"
#include "export/leftover_files.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace fs = std::filesystem;

namespace {

// The same bound as the kernel's for one path lookup.
constexpr int max_link_hops = 40;

// What stands at the end of a chain of symbolic links.
struct link_end {
    fs::path path;
    std::optional<struct stat> status;  // nullopt: nothing is there
};

// Follows `target` through symbolic links, one at a time, to the path that is not a link.
// Unlike canonical(), this also resolves a link to nothing, giving the path it names.
link_end follow_links(fs::path path) {
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            int err = errno;
            if (err == ENOENT) return {path, std::nullopt};
            throw export_error("cannot use the path '" + path.string() + "': " + errno_reason(err));
        }
        if (!S_ISLNK(st.st_mode)) return {path, st};
        if (hops == max_link_hops)
            throw export_error("cannot use the path: " + errno_reason(ELOOP));
        std::error_code ec;
        fs::path next = fs::read_symlink(path, ec);
        if (ec) throw export_error("cannot read the link '" + path.string() + "': " + ec.message());
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
}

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

unsigned long long unique_number(unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    return ((ticks & 0xffffffffULL) << 16) ^ (counter.fetch_add(1) + attempt);
}

}  // namespace

staged_file::staged_file(const std::string& target) {
    if (target.empty()) throw export_error("no file name was given");
    link_end end = follow_links(fs::path(target));
    if (end.status)
        if (auto refusal = refusal_for(end.status->st_mode)) throw export_error(*refusal);
    target_path_ = end.path.string();

    fs::path folder = end.path.parent_path();
    if (folder.empty()) folder = ".";
    folder_ = folder.string();
    const std::string target_name = end.path.filename().string();
    remove_leftover_staged_files(folder_, target_name);

    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp_path_ = (folder / staged_file_name(target_name, ::getpid(), unique_number(attempt))).string();
        // 0666 before the umask: the permissions any new file of the user gets.
        fd = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        int err = errno;
        temp_path_.clear();
        throw export_error("cannot create a file in the folder '" + folder_ + "': " + errno_reason(err));
    }
    if (end.status) {
        // Replacing a file keeps its owner where allowed and its permissions, as saving over it
        // in place would; setuid and setgid are dropped: a workbook is no program, and a copied
        // bit would give a new file rights that nobody granted it.
        (void)::fchown(fd, end.status->st_uid, end.status->st_gid);
        (void)::fchmod(fd, end.status->st_mode & 0777);
    }
    ::close(fd);
}

staged_file::~staged_file() {
    if (!committed_) discard();
}

void staged_file::commit() {
    // Flush the content before the rename, so that a crash cannot leave the target renamed
    // to a file whose data never reached the disk.
    int fd = ::open(temp_path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        int err = errno;
        if (fd >= 0) ::close(fd);
        discard();
        throw export_error("cannot save the file to disk: " + errno_reason(err));
    }
    ::close(fd);

    // The target was checked when the export began; look again just before replacing it.
    struct stat st {};
    if (::lstat(target_path_.c_str(), &st) == 0) {
        std::optional<std::string> refusal = S_ISLNK(st.st_mode)
            ? std::optional<std::string>("a link appeared at the path during the export")
            : refusal_for(st.st_mode);
        if (refusal) {
            discard();
            throw export_error(*refusal);
        }
    }

    if (::rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
        int err = errno;
        discard();
        throw export_error("cannot replace '" + target_path_ + "': " + errno_reason(err));
    }
    committed_ = true;

    // Make the rename itself durable. The new file is in place already, so a failure here is
    // not reported.
    int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

void staged_file::discard() noexcept {
    if (temp_path_.empty()) return;
    // Truncate before removing: a writer that failed may still hold the file open, and the
    // space of an open file is only given back once its last handle closes.
    (void)::truncate(temp_path_.c_str(), 0);
    (void)::unlink(temp_path_.c_str());
    temp_path_.clear();
}

}  // namespace vantoro
