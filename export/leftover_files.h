// Names of the files and folders an export makes while it runs, and the clean-up of those that
// earlier exports, killed midway, left behind.
#pragma once

#include <string>

namespace vantoro {

// A number nobody can guess in advance (from the kernel's random source), for the names below:
// another user who could predict a name could plant something there before the export.
unsigned long long unpredictable_number();

// The hidden name of a staged file beside the target file named `target_name`, made by process
// `pid`: ".<target name>.export-<pid>-<unique hex>.tmp", the target name shortened so that the
// whole stays within the usual 255-byte limit of a file name.
std::string staged_file_name(const std::string& target_name, long pid, unsigned long long unique);

// The hidden name of the private folder (mode 0700) in which process `pid` lets the workbook
// library write: ".vantoro-export-<pid>-<unique hex>".
std::string scratch_folder_name(long pid, unsigned long long unique);

// Removes, from the folder open at `folder_fd`, the staged files of exports of `target_name`
// whose process no longer runs: regular files of this user named by staged_file_name() for
// another, dead process id. Such a file is what an export killed midway (power cut, kill -9)
// leaves; nothing else ever removes it. Works by name relative to `folder_fd` and never follows a
// link: a link, a folder or another user's file under such a name stays. Best effort: a file
// that cannot be removed stays and nothing is reported. Returns how many files it removed.
int remove_leftover_staged_files(int folder_fd, const std::string& target_name);

// Removes, from the folder open at `base_fd`, the private folders of exports whose process no
// longer runs: folders of this user named by scratch_folder_name() for another, dead process id,
// with what they hold (only names are removed, so a link inside is never followed; a folder
// inside makes the folder stay). Best effort, like the above. Returns how many folders it removed.
int remove_leftover_scratch_folders(int base_fd);

// Removes every entry but folders from the folder open at `folder_fd`, by name: a link is
// removed as a link, never followed. For the export's own private folder.
void remove_folder_entries(int folder_fd);

}  // namespace vantoro
