#include "processing/statements/same_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include <absl/hash/hash.h>

namespace vantoro {

namespace {

class open_file {
public:
    explicit open_file(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~open_file() {
        if (fd_ >= 0) ::close(fd_);
    }
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;
    int fd() const { return fd_; }
    // Reads up to `size` bytes at `offset`; the count read (short only at the end), -1 on error.
    long read_at(char* out, std::size_t size, std::uint64_t offset) const {
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::pread(fd_, out + got, size - got, static_cast<off_t>(offset + got));
            if (n < 0) return -1;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return static_cast<long>(got);
    }

private:
    int fd_;
};

constexpr std::size_t edge = 64 * 1024;

}  // namespace

file_fingerprint fingerprint_file(const std::string& path) {
    open_file file(path);
    struct stat info {};
    if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    std::vector<char> buffer(2 * edge);
    const std::size_t head = static_cast<std::size_t>(std::min<std::uint64_t>(size, edge));
    long got = file.read_at(buffer.data(), head, 0);
    if (got < 0) return {};
    std::size_t used = static_cast<std::size_t>(got);
    if (size > edge) {
        const std::uint64_t tail_start = std::max<std::uint64_t>(edge, size - edge);
        got = file.read_at(buffer.data() + used, static_cast<std::size_t>(size - tail_start), tail_start);
        if (got < 0) return {};
        used += static_cast<std::size_t>(got);
    }
    const std::uint64_t hash = absl::HashOf(std::string_view(buffer.data(), used), size);
    return {size, hash | 1};
}

bool same_bytes(const std::string& a, const std::string& b) {
    open_file first(a), second(b);
    if (first.fd() < 0 || second.fd() < 0) return false;
    constexpr std::size_t piece = 1 << 20;
    std::vector<char> x(piece), y(piece);
    for (std::uint64_t offset = 0;; offset += piece) {
        const long n = first.read_at(x.data(), piece, offset);
        const long m = second.read_at(y.data(), piece, offset);
        if (n < 0 || m < 0 || n != m) return false;
        if (std::memcmp(x.data(), y.data(), static_cast<std::size_t>(n)) != 0) return false;
        if (static_cast<std::size_t>(n) < piece) return true;
    }
}

}  // namespace vantoro
