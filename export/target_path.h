// Finding the folder and name a save replaces, one folder at a time, so that no link planted by
// another user anywhere on the path decides where the file goes.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "export/save_wording.h"
#include "export/unique_fd.h"

namespace vantoro {

// The target's folder, open, and what stands under the target's name in it.
struct target_location {
    std::string folder;  // its path, with every link in it resolved
    unique_fd folder_fd;  // open for reading, for the *at() calls
    std::string name;
    std::optional<struct stat> status;  // nullopt: nothing is there; never a link
};

// Why a path holding something of type `mode` cannot be replaced by a saved file, or nullopt when
// it can (a regular file): "the path names a named pipe (FIFO), not a regular file" and so on.
std::optional<std::string> refusal_for(mode_t mode);

// `path` made absolute against the current folder; unchanged when it is absolute already.
std::string absolute_path(const std::string& path);

// Follows `path` from the root folder one name at a time: each folder is opened with O_NOFOLLOW
// relative to the one before, and a symbolic link met on the way (in the middle or at the end,
// a chain of them too) is read through a descriptor of the link itself and followed by hand. So
// the folder reached is the one the names lead to at that moment, and another user cannot swap a
// folder for a link between a check and its use. A link at the end that leads to nothing gives
// the folder and name it names.
//
// A link owned by another user (not this user, not root) in a folder open to others (writable
// by group or others, sticky or not, or owned by another user) is not followed, wherever it
// stands on the path: that user could point it anywhere, at a private folder of this user's
// say. The export is refused with export_error saying so, in `words`. Throws export_error too
// when a folder on the path is missing or cannot be opened, or the path ends in no file name.
target_location locate_target(const std::string& path, const save_wording& words);

}  // namespace vantoro
