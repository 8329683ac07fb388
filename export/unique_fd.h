// A file descriptor that closes itself, and the few descriptor-relative checks the export makes
// before it acts on a name in a folder other users may change.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace vantoro {

class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    ~unique_fd() { reset(); }
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Whether two status records describe the same file (device and inode).
inline bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in the folder open at `folder_fd` is, without following a link, the very file
// open at `fd`. Used before removing or renaming by name, so that nothing put in its place by
// someone else is touched.
inline bool name_is_file(int folder_fd, const char* name, int fd) {
    struct stat at_name {};
    struct stat open_file {};
    return ::fstatat(folder_fd, name, &at_name, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open_file) == 0 &&
           same_file(at_name, open_file);
}

}  // namespace vantoro
