// Names of the temporary files an export stages beside its target, and the clean-up of those
// that earlier exports, killed midway, left behind.
#pragma once

#include <string>

namespace vantoro {

// The hidden name of a temporary file for the target file name `target_name`, made by process
// `pid`: ".<target name>.export-<pid>-<unique hex>.tmp", the target name shortened so that the
// whole stays within the usual 255-byte limit of a file name.
std::string staged_file_name(const std::string& target_name, long pid, unsigned long long unique);

// Removes, from `folder`, the temporary files of exports of `target_name` whose process no longer
// runs: regular files of this user named by staged_file_name() for another, dead process id.
// Such a file is what an export killed midway (power cut, kill -9) leaves; nothing else ever
// removes it. Best effort: a file that cannot be removed stays and nothing is reported.
// Returns how many files it removed.
int remove_leftover_staged_files(const std::string& folder, const std::string& target_name);

}  // namespace vantoro
