// An open file descriptor, closed on every way out of the scope that owns it.
#pragma once

#include <unistd.h>

namespace vantoro {

class file_descriptor {
public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() { close(); }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return fd_; }
    // Closes it now (a pipe's end, so that the other side sees its end).
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

}  // namespace vantoro
