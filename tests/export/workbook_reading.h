// Test helpers: a scratch folder, an environment variable set for a while, and reading an
// exported workbook back with an independent reader (openpyxl) instead of the library that
// wrote it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantoro::testing {

// A fresh, empty folder under the system's temporary folder, removed with its content at the end.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The names of the entries in the folder, hidden ones included, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

// The names of the entries in the folder `path`, hidden ones included, sorted.
std::vector<std::string> folder_entries(const std::string& path);

// Sets the environment variable `name` to `value` (or unsets it, for nullopt) while it lives.
class env_setting {
public:
    env_setting(const char* name, const std::optional<std::string>& value);
    ~env_setting();
    env_setting(const env_setting&) = delete;
    env_setting& operator=(const env_setting&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// An flock held on the file or folder at `path` while it lives, on a descriptor of its own, as a
// running export holds one on its staged file and private folder.
class held_lock {
public:
    explicit held_lock(const std::string& path);
    ~held_lock();
    held_lock(const held_lock&) = delete;
    held_lock& operator=(const held_lock&) = delete;

private:
    int fd_ = -1;
};

// One worksheet as read back: its name and its rows from the first, each as wide as the widest
// row. A cell reads "" when empty, "n:<repr of the float>" for a number, "s:<text>" for a text,
// and "<type>:<value>" for anything else (a formula would read "f:=...").
struct read_sheet {
    std::string name;
    std::vector<std::vector<std::string>> rows;
};

struct read_workbook {
    std::vector<read_sheet> sheets;
    // Uncompressed size of every member of the zip container, by name.
    std::map<std::string, std::uint64_t> part_sizes;

    std::vector<std::string> sheet_names() const;
};

// Reads the workbook at `path` with openpyxl; throws std::runtime_error carrying the reader's
// output when it cannot read the file.
read_workbook read_back(const std::string& path);

// Reads the workbook at `path` with LibreOffice (headless, each sheet converted to CSV), every
// cell as a text ("s:..."); part_sizes stays empty. nullopt when LibreOffice is not installed.
std::optional<read_workbook> read_back_with_libreoffice(const std::string& path);

// The whole content of a file, for comparing bytes before and after.
std::string file_bytes(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace vantoro::testing
