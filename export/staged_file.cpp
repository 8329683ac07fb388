// Staging a new file beside its target and renaming it into place.
#include "export/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "export/workbook_writer.h"

namespace vantoro {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::strerror(err); }

// The file that a write to `target` should replace: a symbolic link is followed to the file it
// names, so that the link survives and the file behind it gets the new content.
fs::path resolve_target(const fs::path& target) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target;
    fs::path resolved = fs::canonical(target, ec);
    // A link to nothing is replaced itself.
    return ec ? target : resolved;
}

// A hidden name beside the target that no other export uses: ".<name>.<unique>.tmp", with the
// name shortened so that the whole stays within the usual 255-byte limit of a file name.
std::string temp_name_for(const fs::path& target, unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    std::string name = target.filename().string();
    if (name.size() > 200) name.resize(200);
    auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char unique[64];
    std::snprintf(unique, sizeof unique, "%x.%x.%llx", static_cast<unsigned>(getpid()),
                  counter.fetch_add(1) + attempt, ticks & 0xffffffffULL);
    return "." + name + "." + unique + ".tmp";
}

}  // namespace

staged_file::staged_file(const std::string& target) {
    if (target.empty()) throw export_error("no file name was given");
    fs::path path = resolve_target(fs::path(target));
    target_path_ = path.string();

    struct stat target_stat {};
    bool target_exists = ::stat(target_path_.c_str(), &target_stat) == 0;
    if (target_exists && S_ISDIR(target_stat.st_mode))
        throw export_error("the path names a folder, not a file");

    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";

    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp_path_ = (folder / temp_name_for(path, attempt)).string();
        // 0666 before the umask: the permissions any new file of the user gets.
        fd = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        int err = errno;
        temp_path_.clear();
        throw export_error("cannot create a file in the folder '" + folder.string() +
                           "': " + errno_text(err));
    }
    // Replacing a file keeps its permissions, as saving over it in place would.
    if (target_exists) (void)::fchmod(fd, target_stat.st_mode & 07777);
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
        throw export_error("cannot save the file to disk: " + errno_text(err));
    }
    ::close(fd);

    if (::rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
        int err = errno;
        discard();
        throw export_error("cannot replace '" + target_path_ + "': " + errno_text(err));
    }
    committed_ = true;

    // Make the rename itself durable. The new file is in place already, so a failure here is
    // not reported.
    fs::path folder = fs::path(target_path_).parent_path();
    if (folder.empty()) folder = ".";
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
