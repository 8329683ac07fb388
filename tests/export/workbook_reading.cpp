// Reading exported workbooks back through python3-openpyxl.
#include "workbook_reading.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vantoro::testing {

namespace fs = std::filesystem;

namespace {

// Debian's interpreter, which has python3-openpyxl; a python3 earlier on PATH may not.
constexpr const char* python = "/usr/bin/python3";
const std::string reader_script = std::string(VANTORO_TEST_DATA) + "/../export/read_workbook.py";
const std::string libreoffice_script = std::string(VANTORO_TEST_DATA) + "/../export/read_with_libreoffice.py";
// The exit status by which a reader script says that its reader is not installed. The scripts and
// read_with must agree on it.
constexpr int reader_missing = 3;

// Turns pairs of hex digits into bytes, "4142" into "AB". The scripts send names and texts this
// way, so a tab or line break inside one cannot be mistaken for a separator.
std::string unhex(const std::string& hex) {
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        unsigned value = 0;
        std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        out += static_cast<char>(value);
    }
    return out;
}

// Empty fields are kept, so a cell line with an empty value still has its five fields, and even an
// empty line gives one field, which makes fields[0] valid for the caller.
std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = line.find('\t', start);
        // For the last field tab is npos; the length is then far too large, and substr cuts it at
        // the end of the line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Quotes for the shell that popen starts. A single quote cannot appear inside single quotes, so it
// closes them, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

}  // namespace

temp_folder::temp_folder() {
    // mkdtemp overwrites the six X in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "vantoro-export-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_folder::~temp_folder() {
    std::error_code ec;
    // A test may have taken write permission from the folder, which would keep its entries from
    // being removed. The error_code forms are used so that the destructor does not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::vector<std::string> temp_folder::entries() const { return folder_entries(path_); }

// An flock belongs to the open file, so it also conflicts with another open of the same path in
// this process. LOCK_NB throws at once instead of waiting, and O_CLOEXEC keeps programs started
// meanwhile from inheriting the descriptor and with it the lock.
held_lock::held_lock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("cannot lock " + path);
}

held_lock::~held_lock() { ::close(fd_); }

std::vector<std::string> folder_entries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare listings directly.
    std::sort(names.begin(), names.end());
    return names;
}

// Only the pointer to the name is kept, so the name must outlive the object. The old value is
// copied before setenv can invalidate it.
env_setting::env_setting(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
}

env_setting::~env_setting() {
    if (previous_) ::setenv(name_, previous_->c_str(), 1);
    else ::unsetenv(name_);
}

std::vector<std::string> read_workbook::sheet_names() const {
    std::vector<std::string> names;
    for (const auto& sheet : sheets) names.push_back(sheet.name);
    return names;
}

// Runs a reader script on `path`; nullopt when it says its reader is not installed.
static std::optional<read_workbook> read_with(const std::string& script, const std::string& path) {
    // Error output joins the pipe so that a failure can be reported with the script's own message.
    std::string command = std::string(python) + " " + quoted(script) + " " + quoted(path) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = ::pclose(pipe);
    // Checked before the general failure below, which would also catch this status.
    if (WIFEXITED(status) && WEXITSTATUS(status) == reader_missing) return std::nullopt;
    if (status != 0) throw std::runtime_error("the workbook reader failed on " + path + ":\n" + output);

    read_workbook book;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        auto fields = split_tabs(line);
        if (fields[0] == "part" && fields.size() == 3) {
            book.part_sizes[unhex(fields[1])] = std::stoull(fields[2]);
        } else if (fields[0] == "sheet" && fields.size() == 2) {
            book.sheets.push_back({unhex(fields[1]), {}});
        } else if (fields[0] == "cell" && fields.size() == 5 && !book.sheets.empty()) {
            auto& rows = book.sheets.back().rows;
            std::size_t row = std::stoul(fields[1]);
            std::size_t col = std::stoul(fields[2]);
            // Rows and columns count from 1 and grow on demand: a first cell at row 3, column 2
            // makes three rows, with "" for the skipped cell before it.
            if (rows.size() < row) rows.resize(row);
            if (rows[row - 1].size() < col) rows[row - 1].resize(col);
            const std::string& type = fields[3];
            rows[row - 1][col - 1] = type + ":" + (type == "n" ? fields[4] : unhex(fields[4]));
        } else {
            throw std::runtime_error("unexpected reader output: " + line);
        }
    }
    // Pads short rows with "", so empty cells at the end of a row still show up in comparisons.
    for (auto& sheet : book.sheets) {
        std::size_t width = 0;
        for (const auto& row : sheet.rows) width = std::max(width, row.size());
        for (auto& row : sheet.rows) row.resize(width);
    }
    return book;
}

// A missing openpyxl is an error here, while the LibreOffice variant hands nullopt to its caller.
read_workbook read_back(const std::string& path) {
    std::optional<read_workbook> book = read_with(reader_script, path);
    if (!book) throw std::runtime_error("openpyxl is not installed");
    return *book;
}

std::optional<read_workbook> read_back_with_libreoffice(const std::string& path) {
    return read_with(libreoffice_script, path);
}

// A file that cannot be opened gives an empty string, not an exception.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace vantoro::testing
