#include "processing/reading/zip_part_reader.h"

#include <unzip.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "processing/reading/record_splitter.h"
#include "processing/reading/workbook_file.h"
#include "processing/report_table.h"

namespace vantoro {

namespace {

constexpr std::size_t usual_step = std::size_t{4} << 20;
std::atomic<std::size_t> step_for_tests{0};

unzFile zip_of(const zip_archive& archive) { return static_cast<unzFile>(archive.handle()); }

[[noreturn]] void refuse_damaged_part(const std::string& path, std::string_view part) {
    throw processing_error("The workbook " + quoted_path(path) + " is damaged: its part '" + std::string(part) +
                           "' cannot be inflated (the file may be cut short or broken). Open it in a spreadsheet "
                           "program and save it again, or ask for the file again.");
}

}  // namespace

std::size_t zip_inflate_step() {
    const std::size_t step = step_for_tests.load(std::memory_order_relaxed);
    return step != 0 ? step : usual_step;
}

std::size_t zip_inflate_step_for(std::uint64_t declared_size) {
    constexpr std::uint64_t least = std::uint64_t{64} << 10;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(zip_inflate_step(), std::max(least, declared_size + 1)));
}

void set_zip_inflate_step_for_tests(std::size_t bytes) { step_for_tests.store(bytes, std::memory_order_relaxed); }

zip_archive::zip_archive(const std::string& path) : path_(path) {
    std::error_code error;
    file_size_ = std::filesystem::file_size(path, error);
    if (error) file_size_ = 0;
    zip_ = unzOpen64(path.c_str());
    if (zip_ == nullptr)
        throw processing_error("The workbook " + quoted_path(path) +
                               " is damaged: its archive cannot be read (the file may be cut short or broken). "
                               "Open it in a spreadsheet program and save it again, or ask for the file again.");
}

zip_archive::~zip_archive() { unzClose(zip_of(*this)); }

bool zip_archive::has_part(std::string_view name) const {
    return unzLocateFile(zip_of(*this), std::string(name).c_str(), 1) == UNZ_OK;
}

std::string zip_archive::read_whole(std::string_view name) {
    std::string bytes;
    if (!has_part(name)) return bytes;
    zip_part_reader part(*this, name);
    while (part.read_step(bytes)) {
    }
    return bytes;
}

zip_part_reader::zip_part_reader(zip_archive& archive, std::string_view name) : archive_(archive), name_(name) {
    unzFile zip = zip_of(archive);
    if (unzLocateFile(zip, name_.c_str(), 1) != UNZ_OK) refuse_damaged_part(archive.path(), name);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK)
        refuse_damaged_part(archive.path(), name);
    declared_size_ = info.uncompressed_size;
    open_ = true;
}

zip_part_reader::~zip_part_reader() {
    if (open_) unzCloseCurrentFile(zip_of(archive_));
}

bool zip_part_reader::read_step(std::string& buffer) {
    const std::size_t before = buffer.size();
    const std::size_t step = zip_inflate_step_for(declared_size_ > inflated_ ? declared_size_ - inflated_ : 0);
    buffer.resize(before + step);
    const std::size_t got = read_into(buffer.data() + before, step);
    buffer.resize(before + got);
    return got > 0;
}

std::size_t zip_part_reader::read_into(char* into, std::size_t size) {
    if (ended_) return 0;
    const int got =
        unzReadCurrentFile(zip_of(archive_), into, static_cast<unsigned>(std::min(size, zip_inflate_step())));
    if (got < 0) refuse_damaged_part(archive_.path(), name_);
    if (got == 0) {
        ended_ = true;
        open_ = false;
        // The checksum is known once the whole part has been read. minizip checks it only when
        // the part gave all the bytes its archive declares: damaged data can end the stream early.
        if (unzCloseCurrentFile(zip_of(archive_)) != UNZ_OK || inflated_ != declared_size_)
            refuse_damaged_part(archive_.path(), name_);
        return 0;
    }
    inflated_ += static_cast<std::uint64_t>(got);
    // minizip stops at the size the archive declares, which the workbook's check held to the
    // limit; this holds even where that check was not made.
    const std::uint64_t limit = workbook_inflate_limit(archive_.file_size());
    if (inflated_ > limit)
        throw processing_error("The workbook " + quoted_path(archive_.path()) + " has a part ('" + name_ +
                               "') that inflates to more than " + std::to_string(limit >> 20) +
                               " MB, far more than a workbook of " + std::to_string((archive_.file_size() >> 10) + 1) +
                               " KB holds: it is damaged or built to exhaust memory (a zip bomb) and is not read. "
                               "Ask for the file again.");
    return static_cast<std::size_t>(got);
}

}  // namespace vantoro
