// A file that replaces its target in one step, once it is complete.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "export/save_wording.h"
#include "export/unique_fd.h"
#include "processing/work_progress.h"

namespace vantoro {

// The moments of commit() at which a caller (a test) may step in.
enum class replace_step {
    before_rename,  // the content is on disk, the staged file not yet renamed
    after_rename,   // renamed onto the target, not yet confirmed to be there
};

// A new file beside `target` (same folder, so the final rename cannot cross file systems), which
// this object creates itself (O_EXCL) and keeps open: its content is written through that
// descriptor only, never by name. commit() puts it in the target's place in one atomic rename and
// then confirms that the target is the very file it wrote. Until then the target is untouched,
// and a staged file that is destroyed without commit() removes its file. The workbook export and
// a chart's "Save as…" both save this way (export/safe_save.h); `words` names the work in the
// messages.
//
// The target's folder is found one folder at a time from the root (export/target_path.h), so a
// link that another user planted anywhere on the path is never followed; everything in that
// folder is then done relative to one descriptor of it, and nothing is written, truncated,
// renamed or removed through a link that this object did not make (it makes none): a name is
// checked with fstatat(AT_SYMLINK_NOFOLLOW) against the open file before it is removed or
// renamed. So another user who can write in the folder, or in one above it, cannot turn the save
// against a file elsewhere; what that user changes during the save makes it fail with
// export_error saying that the folder was changed by someone else. That includes renaming the
// target's folder away: commit() first checks that the path still leads to the folder.
//
// Only a regular file, or nothing, may stand at the target: a folder, a named pipe, a device or
// a socket is refused with export_error naming what is there. A symbolic link is followed (a
// chain of them too), so the file it names is the one replaced or, for a link to nothing,
// created; the link itself always stays. A link is not followed, and the save refused, when
// another user owns it and the folder it stands in is open to others (writable by group or
// others, or owned by another user): that user could point it anywhere. Root's links and the
// user's own are followed. Replacing a file keeps its owner where allowed and its permission
// bits, except setuid and setgid, which a new file never inherits.
//
// Where the file system offers it, the rename exchanges the two names (RENAME_EXCHANGE) instead
// of dropping the old file: should the check after it find someone else's file at the target,
// the old file is still at hand and is put back, so the target ends holding the old file (or,
// failing that, the checked new one, or nothing) and never what another user slipped in.
//
// Replacing by rename gives the target's name a new file: another hard link to the old file
// keeps the old content. Writing over the old file in place would keep the links but could leave
// a half-written file behind a failed or killed save, which is worse. For the same reason a file
// that the user may write in a folder where the user may not create files (root's 0755 folder
// holding a 0666 file) is not replaced: the save fails saying that no file can be made there.
//
// The staged file is held locked (flock) for the save's life, which tells a later save that it
// is no leftover (export/leftover_files.h); creating one removes the leftovers of the same
// target.
class staged_file {
public:
    explicit staged_file(const std::string& target, save_wording words = {});
    ~staged_file();
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    // The path of the file that will be replaced or created, links followed.
    const std::string& target_path() const { return target_path_; }
    // The folder of that file, and the names in it of the target and of the staged file.
    const std::string& folder() const { return folder_; }
    const std::string& target_name() const { return target_name_; }
    const std::string& staged_name() const { return staged_name_; }
    // The staged file, open for reading and writing.
    int fd() const { return file_.get(); }

    // Makes the staged file's content that of the file open at `source` (from its start), in
    // steps that look at `progress` for a cancel. Throws export_error when a read or write fails.
    void copy_from(int source, work_progress* progress);
    // Appends `bytes` to the staged file. Throws export_error when a write fails.
    void write(std::string_view bytes);

    // Flushes the staged file to disk, renames it over the target and confirms that the target
    // is then this very file. Throws export_error (and removes the staged file while it is still
    // the file this object made) when a step fails, when something other than a regular file has
    // appeared at the target meanwhile, when the path no longer leads to the target's folder, or
    // when the folder was changed by someone else. `step`, when given, is called at each
    // replace_step.
    void commit(const std::function<void(replace_step)>& step = nullptr);

private:
    // Throws (after discard()) when the path no longer leads to the folder this object works in.
    void confirm_path_unchanged();
    // After a failed check: brings the old file, which the exchange left under the staged name,
    // back to the target, or takes another user's entry away from it.
    void restore_target(const std::optional<struct stat>& old_file) noexcept;
    void discard() noexcept;
    [[noreturn]] void folder_changed(const std::string& what);
    [[noreturn]] void write_failed(int err) const;

    save_wording words_;
    std::string requested_path_;  // the path asked for, made absolute
    std::string target_path_;
    std::string folder_;
    std::string target_name_;
    std::string staged_name_;
    unique_fd folder_fd_;
    unique_fd file_;
    bool renamed_ = false;
    bool committed_ = false;
};

}  // namespace vantoro
