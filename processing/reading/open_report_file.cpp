#include "processing/reading/open_report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "processing/report_table.h"

namespace vantoro {

int open_report_file(const std::string& file_path) {
    const int fd = ::open(file_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw processing_error("Cannot open the file '" + file_path + "': " + std::strerror(errno) + ".");
    struct stat info {};
    const char* reason = nullptr;
    if (::fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        reason = std::strerror(EISDIR);
    else if (!S_ISREG(info.st_mode))
        reason = "it is not a regular file but a pipe, socket or device";
    if (reason != nullptr) {
        const std::string message = "Cannot read the file '" + file_path + "': " + reason + ".";
        ::close(fd);
        throw processing_error(message);
    }
    // Reads of a regular file never block; the flag is dropped so that nothing depends on it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace vantoro
