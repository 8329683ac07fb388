// Names of an export's temporary files and folders, and the removal of those left by exports that
// were killed.
#include "export/leftover_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "export/unique_fd.h"

namespace vantoro {

namespace {

constexpr std::size_t max_target_part = 200;
constexpr std::string_view staged_marker = ".export-";
constexpr std::string_view staged_suffix = ".tmp";
constexpr std::string_view scratch_prefix = ".vantoro-export-";

std::string staged_prefix(const std::string& target_name) {
    std::string shortened = target_name.substr(0, max_target_part);
    return "." + shortened + std::string(staged_marker);
}

bool all_of(std::string_view text, bool (*ok)(char)) {
    if (text.empty()) return false;
    for (char c : text)
        if (!ok(c)) return false;
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// Whether `name` reads "<prefix><pid>-<hex><suffix>", as the names above do.
bool named_like(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (name.size() <= prefix.size() + suffix.size()) return false;
    if (name.substr(0, prefix.size()) != prefix) return false;
    if (name.substr(name.size() - suffix.size()) != suffix) return false;
    std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos) return false;
    std::string_view pid_digits = middle.substr(0, dash);
    return all_of(pid_digits, is_digit) && pid_digits.size() <= 9 && all_of(middle.substr(dash + 1), is_lower_hex);
}

// The names in the folder open at `folder_fd`, read through a descriptor of its own so that the
// caller's stays open and unmoved.
std::vector<std::string> entry_names(int folder_fd) {
    std::vector<std::string> names;
    int own = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0) return names;
    DIR* dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// Whether nobody holds the in-use lock of the file or folder open at `fd`. The lock taken to find
// out stays until `fd` closes, so no export can start using it meanwhile.
bool nobody_holds(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

}  // namespace

unsigned long long unpredictable_number() {
    unsigned long long value = 0;
    if (::getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
    // Without the kernel's source (a very old kernel): the clock and a counter, which at least
    // never repeat within this process; the names are still created with O_EXCL.
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (ticks << 16) ^ counter.fetch_add(1);
}

std::string staged_file_name(const std::string& target_name, long pid, unsigned long long unique) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "%ld-%llx", pid, unique);
    return staged_prefix(target_name) + tail + std::string(staged_suffix);
}

std::string scratch_folder_name(long pid, unsigned long long unique) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "%ld-%llx", pid, unique);
    return std::string(scratch_prefix) + tail;
}

bool lock_while_in_use(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    // A file system without locks: the file is used unmarked, as no clean-up can then tell.
    return errno != EWOULDBLOCK;
}

int remove_leftover_staged_files(int folder_fd, const std::string& target_name) {
    const std::string prefix = staged_prefix(target_name);
    int removed = 0;
    for (const std::string& name : entry_names(folder_fd)) {
        if (!named_like(name, prefix, staged_suffix)) continue;
        struct stat st {};
        if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        // O_NOFOLLOW and O_NONBLOCK: whatever was put under the name since the look above is
        // neither followed nor waited on; the descriptor must still be the file looked at.
        unique_fd file(::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (!file || ::fstat(file.get(), &opened) != 0 || !same_file(opened, st) || !nobody_holds(file.get()))
            continue;
        if (name_is_file(folder_fd, name.c_str(), file.get()) && ::unlinkat(folder_fd, name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

void remove_folder_entries(int folder_fd) {
    for (const std::string& name : entry_names(folder_fd)) {
        struct stat st {};
        if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        (void)::unlinkat(folder_fd, name.c_str(), 0);
    }
}

int remove_leftover_scratch_folders(int base_fd) {
    int removed = 0;
    for (const std::string& name : entry_names(base_fd)) {
        if (!named_like(name, scratch_prefix, "")) continue;
        struct stat by_name {};
        if (::fstatat(base_fd, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(by_name.st_mode) ||
            by_name.st_uid != ::geteuid())
            continue;
        // O_NOFOLLOW: a link put there since the look above is not entered; the descriptor must
        // then still be the folder that was looked at.
        unique_fd folder(::openat(base_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened {};
        if (!folder || ::fstat(folder.get(), &opened) != 0 || !same_file(opened, by_name) ||
            !nobody_holds(folder.get()))
            continue;
        remove_folder_entries(folder.get());
        if (name_is_file(base_fd, name.c_str(), folder.get()) && ::unlinkat(base_fd, name.c_str(), AT_REMOVEDIR) == 0)
            ++removed;
    }
    return removed;
}

}  // namespace vantoro
