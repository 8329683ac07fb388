// A file that replaces its target in one step, once it is complete.
#pragma once

#include <string>

namespace vantoro {

// Creates an empty temporary file beside `target` (same folder, so the final rename cannot cross
// file systems) for a writer to fill through temp_path(). commit() moves it over the target in
// one atomic rename; until then the target is untouched, and a staged file that is destroyed
// without commit() removes its temporary file. Creating one also removes the temporary files
// that killed exports of the same target left behind.
//
// Only a regular file, or nothing, may stand at the target: a folder, a named pipe, a device or
// a socket is refused with export_error naming what is there. A symbolic link is followed (a
// chain of them too), so the file it names is the one replaced or, for a link to nothing,
// created; the link itself always stays. Replacing a file keeps its permission bits, except
// setuid and setgid, which a new file never inherits.
class staged_file {
public:
    explicit staged_file(const std::string& target);
    ~staged_file();
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    const std::string& temp_path() const { return temp_path_; }
    const std::string& target_path() const { return target_path_; }
    // The folder of the file that will be replaced or created.
    const std::string& folder() const { return folder_; }

    // Flushes the temporary file to disk and renames it over the target. Throws export_error
    // (and removes the temporary file) when either step fails, or when something other than a
    // regular file has appeared at the target meanwhile.
    void commit();

private:
    void discard() noexcept;

    std::string target_path_;
    std::string folder_;
    std::string temp_path_;
    bool committed_ = false;
};

}  // namespace vantoro
