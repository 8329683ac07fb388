// Walking a save's path one folder at a time, relative to descriptors, judging every link met.
#include "export/target_path.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <deque>
#include <string_view>

#include "export/failure_reasons.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace {

// The same bound as the kernel's for one path lookup.
constexpr int max_link_hops = 40;

// Whether users other than this one (and root) can add, rename or remove entries in a folder with
// status `folder`: its group or others may write, or it belongs to another user, who may
// change its permissions at will. The sticky bit does not count here: it keeps others from
// touching this user's entries, not from planting their own.
bool open_to_others(const struct stat& folder) {
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (folder.st_uid != ::geteuid() && folder.st_uid != 0);
}

// A link of this user or of root is no other user's choice.
bool trusted_owner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The names of `path`, in order; empty names (doubled or trailing slashes) left out.
std::deque<std::string> names_of(std::string_view path) {
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) names.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

std::string joined(const std::string& folder, const std::string& name) {
    return (folder == "/" ? "" : folder) + "/" + name;
}

std::string parent_of(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// Where the walk stands: an open folder (O_PATH: only looked through, so a folder the user may
// pass but not list is no obstacle) and its path.
struct position {
    unique_fd fd;
    std::string path;
};

position root_folder() {
    position at{unique_fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/"};
    if (!at.fd) {
        const int err = errno;
        throw export_error("cannot use the root folder: " + errno_reason(err));
    }
    return at;
}

}  // namespace

std::optional<std::string> refusal_for(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return "the path names a folder, not a file";
    if (S_ISFIFO(mode)) return "the path names a named pipe (FIFO), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "the path names a device, not a regular file";
    if (S_ISSOCK(mode)) return "the path names a socket, not a regular file";
    return "the path names something other than a regular file";
}

std::string absolute_path(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) {
        const int err = errno;
        throw export_error("cannot use the path '" + path + "': the current folder is unknown: " + errno_reason(err));
    }
    return joined(buffer, path);
}

target_location locate_target(const std::string& given, const save_wording& words) {
    const std::string path = absolute_path(given);
    // "folder/", "." or "..": no file name at the end.
    const std::string_view last = std::string_view(path).substr(path.rfind('/') + 1);
    if (last.empty() || last == "." || last == "..") {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            const int err = errno;
            throw export_error("cannot use the path '" + given + "': " + errno_reason(err));
        }
        throw export_error(refusal_for(st.st_mode).value_or("the path names a folder, not a file"));
    }
    // The same words as when a missing folder shows only as the file cannot be created there.
    const auto failed = [&](int err) -> export_error {
        if (err == ENOENT) {
            std::string parent = path.substr(0, path.rfind('/'));
            return export_error("cannot create a file in the folder '" + (parent.empty() ? "/" : parent) +
                                "': " + errno_reason(err));
        }
        return export_error("cannot use the path '" + given + "': " + errno_reason(err));
    };

    position at = root_folder();
    std::deque<std::string> names = names_of(path);
    target_location found;
    for (int hops = 0;;) {
        if (names.empty()) throw export_error("the path names a folder, not a file");
        const std::string name = names.front();
        names.pop_front();
        const bool at_end = names.empty();
        if (name == "." || name == "..") {
            // Only a link's text can end this way: it names a folder, not a file.
            if (at_end) throw export_error("the path names a folder, not a file");
            if (name == "..") {
                at.fd = unique_fd(::openat(at.fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!at.fd) throw failed(errno);
                at.path = parent_of(at.path);
            }
            continue;
        }
        int open_error = 0;
        if (!at_end) {
            unique_fd next(::openat(at.fd.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next) {
                at.fd = std::move(next);
                at.path = joined(at.path, name);
                continue;
            }
            open_error = errno;
        }
        // What stands under the name, itself: a link is opened as a link, so that the owner
        // judged is that of the link then read.
        unique_fd entry(::openat(at.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!entry || ::fstat(entry.get(), &st) != 0) {
            const int err = errno;
            if (at_end && err == ENOENT) {  // nothing there yet: a new file
                found.name = name;
                break;
            }
            throw failed(err);
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!at_end) throw failed(open_error);  // a file where a folder should be, say
            found.name = name;
            found.status = st;
            break;
        }
        struct stat folder {};
        if (::fstat(at.fd.get(), &folder) != 0) throw failed(errno);
        if (!trusted_owner(st.st_uid) && open_to_others(folder))
            throw export_error("the path '" + joined(at.path, name) +
                               "' is a symbolic link owned by another user, in a folder that others can write to; "
                               "it is not followed, so that nobody else can choose which file " +
                               words.work + " replaces");
        if (++hops > max_link_hops) throw export_error("cannot use the path: " + errno_reason(ELOOP));
        char buffer[PATH_MAX];
        const ssize_t n = ::readlinkat(entry.get(), "", buffer, sizeof buffer);
        if (n < 0 || static_cast<std::size_t>(n) == sizeof buffer) {
            const int err = n < 0 ? errno : ENAMETOOLONG;
            throw export_error("cannot read the link '" + joined(at.path, name) + "': " + errno_reason(err));
        }
        const std::string_view destination(buffer, static_cast<std::size_t>(n));
        if (destination.empty())
            throw export_error("cannot read the link '" + joined(at.path, name) + "': it is empty");
        if (destination.front() == '/') at = root_folder();
        std::deque<std::string> spliced = names_of(destination);
        // A link at the end whose text ends in a slash names a folder.
        if (at_end && destination.back() == '/') spliced.emplace_back(".");
        names.insert(names.begin(), spliced.begin(), spliced.end());
    }
    found.folder = at.path;
    found.folder_fd = unique_fd(::openat(at.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!found.folder_fd) throw failed(errno);
    return found;
}

}  // namespace vantoro
