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
// whole stays within the usual 255-byte limit of a file name. The process id tells a person who
// made it; whether it is still in use is told by a lock (below).
std::string staged_file_name(const std::string& target_name, long pid, unsigned long long unique);

// The hidden name of the private folder (mode 0700) in which process `pid` lets the workbook
// library write: ".vantoro-export-<pid>-<unique hex>".
std::string scratch_folder_name(long pid, unsigned long long unique);

// An export holds an flock (LOCK_EX) on each of its staged files and private folders for as long
// as it runs: the kernel drops it when the export ends, however it ends. A file or folder named
// like one of them that nobody holds locked was left by an export that was killed midway (power
// cut, kill -9). The lock, not the process id in the name, tells them apart: a process id means
// nothing to a process in another PID namespace (a container, a sandbox), and an export in
// another thread of this process holds its own lock.

// Takes that lock on the file or folder open at `fd`, without waiting. False when someone else
// holds it: then another export's clean-up has taken the new file for a leftover in the moment
// between its creation and this call, and is removing it.
bool lock_while_in_use(int fd);

// Removes, from the folder open at `folder_fd`, the staged files of exports of `target_name`
// that nobody holds locked: regular files of this user named by staged_file_name(). Nothing else
// ever removes them. Works by name relative to `folder_fd` and never follows a link: a link, a
// folder or another user's file under such a name stays. Best effort: a file that cannot be
// removed stays and nothing is reported. Returns how many files it removed.
int remove_leftover_staged_files(int folder_fd, const std::string& target_name);

// Removes, from the folder open at `base_fd`, the private folders of exports that nobody holds
// locked: folders of this user named by scratch_folder_name(), with what they hold (only names
// are removed, so a link inside is never followed; a folder inside makes the folder stay). Best
// effort, like the above. Returns how many folders it removed.
int remove_leftover_scratch_folders(int base_fd);

// Removes every entry but folders from the folder open at `folder_fd`, by name: a link is
// removed as a link, never followed. For the export's own private folder.
void remove_folder_entries(int folder_fd);

}  // namespace vantoro
