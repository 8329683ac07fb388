// A file that replaces its target in one step, once it is complete.
#pragma once

#include <string>

namespace vantoro {

// Creates an empty temporary file beside `target` (same folder, so the final rename cannot cross
// file systems) for a writer to fill through temp_path(). commit() moves it over the target in
// one atomic rename; until then the target is untouched, and a staged file that is destroyed
// without commit() removes its temporary file.
//
// A symbolic link as target is followed, so the file it names is the one replaced. Throws
// export_error, with a message that names the problem, when the target is a folder or when no
// file can be created in its folder.
class staged_file {
public:
    explicit staged_file(const std::string& target);
    ~staged_file();
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;

    const std::string& temp_path() const { return temp_path_; }
    const std::string& target_path() const { return target_path_; }

    // Flushes the temporary file to disk and renames it over the target. Throws export_error
    // (and removes the temporary file) when either step fails.
    void commit();

private:
    void discard() noexcept;

    std::string target_path_;
    std::string temp_path_;
    bool committed_ = false;
};

}  // namespace vantoro
