#include "processing/reading/workbook_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "processing/reading/file_descriptor.h"
#include "processing/reading/open_report_file.h"
#include "processing/reading/record_splitter.h"
#include "processing/report_table.h"

namespace vantoro {

namespace {

constexpr std::string_view zip_signature = "PK\x03\x04";
constexpr std::string_view ole2_signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";


class zip_reader {
public:
    explicit zip_reader(const std::string& path) : file_(unzOpen64(path.c_str())) {}
    ~zip_reader() {
        if (file_ != nullptr) unzClose(file_);
    }
    zip_reader(const zip_reader&) = delete;
    zip_reader& operator=(const zip_reader&) = delete;
    unzFile get() const { return file_; }

private:
    unzFile file_;
};

std::string read_range(int fd, std::size_t size, std::uint64_t offset) {
    std::string bytes(size, '\0');
    const ssize_t got = ::pread(fd, bytes.data(), size, static_cast<off_t>(offset));
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

[[noreturn]] void refuse_damaged_archive(const std::string& path) {
    throw processing_error("The workbook " + quoted_path(path) +
                           " is damaged: its archive cannot be read (the file may be cut short or broken). "
                           "Open it in a spreadsheet program and save it again, or ask for the file again.");
}

// The name of the first part in a zip archive's first local header: a workbook's archive starts
// with "[Content_Types].xml" (XLSX) or "mimetype" (ODS), which tells a damaged workbook from
// any other damaged archive.
std::string first_part_name(int fd) {
    const std::string header = read_range(fd, 30 + 64, 0);
    if (header.size() < 30) return {};
    const std::size_t length = static_cast<unsigned char>(header[26]) | static_cast<unsigned char>(header[27]) << 8;
    return header.substr(30, std::min(length, header.size() - 30));
}

bool names_workbook_part(std::string_view name) {
    return name == "[Content_Types].xml" || name == "mimetype" || name.starts_with("xl/") ||
           name.starts_with("docProps/") || name.starts_with("_rels/");
}

workbook_kind zip_kind(const std::string& path, int fd, std::uint64_t file_size) {
    zip_reader zip(path);
    if (zip.get() == nullptr) {
        if (names_workbook_part(first_part_name(fd))) refuse_damaged_archive(path);
        return workbook_kind::none;
    }
    bool content_types = false, xl_workbook = false, mimetype = false;
    std::uint64_t inflated = 0;
    std::uint64_t largest = 0;
    std::string largest_name;
    const std::uint64_t limit = workbook_inflate_limit(file_size);
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        char name[512];
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            refuse_damaged_archive(path);
        const std::string_view part(name);
        content_types |= part == "[Content_Types].xml";
        xl_workbook |= part == "xl/workbook.xml";
        if (part == "mimetype" && info.uncompressed_size < 256 && unzOpenCurrentFile(zip.get()) == UNZ_OK) {
            char text[256];
            const int got = unzReadCurrentFile(zip.get(), text, sizeof text);
            unzCloseCurrentFile(zip.get());
            mimetype = got > 0 && std::string_view(text, static_cast<std::size_t>(got))
                                      .starts_with("application/vnd.oasis.opendocument.spreadsheet");
        }
        inflated += info.uncompressed_size;
        if (info.uncompressed_size > largest) {
            largest = info.uncompressed_size;
            largest_name = part;
        }
    }
    const workbook_kind kind = mimetype ? workbook_kind::ods
                               : content_types && xl_workbook ? workbook_kind::xlsx
                                                              : workbook_kind::none;
    if (kind != workbook_kind::none && inflated > limit)
        throw processing_error("The workbook " + quoted_path(path) + " inflates to " + std::to_string(inflated >> 20) +
                               " MB (its part '" + largest_name + "' alone to " + std::to_string(largest >> 20) +
                               " MB), far more than a workbook of " + std::to_string((file_size >> 10) + 1) +
                               " KB holds: it is damaged or built to exhaust memory (a zip bomb) and is not read. "
                               "Ask for the file again.");
    return kind;
}

// Whether the UTF-16 name `name` stands in the file: the directory of a compound file lists its
// streams by name. The whole file is looked through in steps, as the directory may be anywhere.
bool holds_stream_name(int fd, std::uint64_t file_size, std::u16string_view name) {
    std::string needle;
    for (char16_t c : name) {
        needle += static_cast<char>(c & 0xFF);
        needle += static_cast<char>(c >> 8);
    }
    constexpr std::size_t step = std::size_t{4} << 20;
    for (std::uint64_t at = 0; at < file_size; at += step) {
        const std::string bytes = read_range(fd, step + needle.size(), at);
        if (bytes.find(needle) != std::string::npos) return true;
        if (bytes.size() < step) break;
    }
    return false;
}

}  // namespace

std::uint64_t largest_part_size(const std::string& path) {
    zip_reader zip(path);
    std::uint64_t largest = 0;
    if (zip.get() == nullptr) return 0;
    for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK; status = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        largest = std::max<std::uint64_t>(largest, info.uncompressed_size);
    }
    return largest;
}

std::uint64_t workbook_inflate_limit(std::uint64_t file_size) { return (std::uint64_t{64} << 20) + 100 * file_size; }

workbook_kind workbook_kind_of(const std::string& path) {
    file_descriptor fd(open_report_file(path));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return workbook_kind::none;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::string start = read_range(fd.get(), ole2_signature.size(), 0);
    if (start.starts_with(zip_signature)) return zip_kind(path, fd.get(), size);
    if (start == ole2_signature) {
        // A password-protected XLSX file is a compound file holding the encrypted package.
        if (holds_stream_name(fd.get(), size, u"EncryptionInfo"))
            throw processing_error("The workbook " + quoted_path(path) +
                                   " is protected by a password, so its cells cannot be read. Open it in a "
                                   "spreadsheet program, save a copy without the password, and load that copy.");
        if (holds_stream_name(fd.get(), size, u"Workbook") || holds_stream_name(fd.get(), size, u"Book"))
            return workbook_kind::xls;
    }
    return workbook_kind::none;
}

}  // namespace vantoro
