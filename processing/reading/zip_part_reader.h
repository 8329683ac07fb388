// The parts of a workbook's zip archive, inflated a step at a time: a worksheet of a million rows
// inflates to some 300 MB of XML, which is never held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantoro {

/// An open zip archive. Throws processing_error naming the file when it cannot be read.
class zip_archive {
public:
    explicit zip_archive(const std::string& path);
    ~zip_archive();
    zip_archive(const zip_archive&) = delete;
    zip_archive& operator=(const zip_archive&) = delete;

    const std::string& path() const { return path_; }
    std::uint64_t file_size() const { return file_size_; }
    bool has_part(std::string_view name) const;
    /// The whole of a small part (the workbook, its relationships, its styles); empty when the
    /// archive does not hold it.
    std::string read_whole(std::string_view name);

    void* handle() const { return zip_; }

private:
    std::string path_;
    std::uint64_t file_size_ = 0;
    void* zip_ = nullptr;
};

/// One part of a zip archive, inflated in steps. Only one part of an archive may be open at once.
class zip_part_reader {
public:
    /// Opens part `name` of `archive`; throws processing_error when the archive does not hold it
    /// or it cannot be inflated.
    zip_part_reader(zip_archive& archive, std::string_view name);
    ~zip_part_reader();
    zip_part_reader(const zip_part_reader&) = delete;
    zip_part_reader& operator=(const zip_part_reader&) = delete;

    /// Appends the next inflated bytes (one step's worth, see zip_inflate_step()) to `buffer`;
    /// false once the part has ended and nothing was appended. Throws processing_error when the
    /// compressed data is damaged (or its checksum is wrong at the end), and when the part inflates
    /// beyond workbook_inflate_limit() of the file's size (a zip bomb).
    bool read_step(std::string& buffer);
    /// The same into `size` bytes at `into` (no larger than a step); how many were read, 0 once the
    /// part has ended.
    std::size_t read_into(char* into, std::size_t size);

    /// The part's inflated size as its archive declares it, and how much of it has been read.
    std::uint64_t declared_size() const { return declared_size_; }
    std::uint64_t inflated() const { return inflated_; }

private:
    zip_archive& archive_;
    std::string name_;
    std::uint64_t declared_size_ = 0;
    std::uint64_t inflated_ = 0;
    bool open_ = false;
    bool ended_ = false;
};

/// How many inflated bytes one step reads: 4 MiB, small enough to stay in the caches' reach and
/// large enough that a step's cost is the inflating alone.
std::size_t zip_inflate_step();
/// The step for a part that declares `declared_size` inflated bytes: the usual step, or less for
/// a small part (at least 64 KiB), so that reading a few kilobytes does not take megabytes.
std::size_t zip_inflate_step_for(std::uint64_t declared_size);
/// For tests: makes every step read `bytes` (0 restores the usual step), so that an element split
/// at every place a step can end is read.
void set_zip_inflate_step_for_tests(std::size_t bytes);

}  // namespace vantoro
