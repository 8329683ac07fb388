// Staged-file names and the removal of files left by exports that were killed.
#include "export/leftover_files.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace vantoro {

namespace {

constexpr std::size_t max_target_part = 200;
constexpr std::string_view marker = ".export-";
constexpr std::string_view suffix = ".tmp";

std::string name_prefix(const std::string& target_name) {
    std::string shortened = target_name.substr(0, max_target_part);
    return "." + shortened + std::string(marker);
}

bool all_of(std::string_view text, bool (*ok)(char)) {
    if (text.empty()) return false;
    for (char c : text)
        if (!ok(c)) return false;
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

// The process id in a staged-file name of `prefix`, or -1 when `name` is not one.
long staged_file_pid(std::string_view name, std::string_view prefix) {
    if (name.size() <= prefix.size() + suffix.size()) return -1;
    if (name.substr(0, prefix.size()) != prefix) return -1;
    if (name.substr(name.size() - suffix.size()) != suffix) return -1;
    std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    std::size_t dash = middle.find('-');
    if (dash == std::string_view::npos) return -1;
    std::string_view pid_digits = middle.substr(0, dash);
    if (!all_of(pid_digits, is_digit) || pid_digits.size() > 9) return -1;
    if (!all_of(middle.substr(dash + 1), is_lower_hex)) return -1;
    return std::stol(std::string(pid_digits));
}

bool process_is_gone(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string staged_file_name(const std::string& target_name, long pid, unsigned long long unique) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "%ld-%llx", pid, unique);
    return name_prefix(target_name) + tail + std::string(suffix);
}

int remove_leftover_staged_files(const std::string& folder, const std::string& target_name) {
    const std::string prefix = name_prefix(target_name);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    const long own_pid = static_cast<long>(::getpid());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        const long pid = staged_file_pid(name, prefix);
        // A file of this process may belong to an export running in another thread.
        if (pid < 0 || pid == own_pid || !process_is_gone(pid)) continue;
        const std::string path = folder + "/" + std::string(name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace vantoro
