// Writing the zip container of a workbook with minizip.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantoro {

// A write to the package's file failed; `error` is its errno value (EIO when none was given).
class package_write_error : public std::runtime_error {
public:
    package_write_error(int error, const std::string& what) : std::runtime_error(what), error(error) {}
    int error;
};

// A zip file being written at `path`, member after member. Small members are compressed by
// minizip itself; a large one arrives already compressed in pieces (export/deflate_pieces.h) and
// is stored as it comes, with the size and CRC-32 of its data given at its end. Members are
// dated 1980-01-01 00:00, as the workbook library dated them. Every failed write throws
// package_write_error. Destroying an unfinished package closes its file as it stands.
class zip_package {
public:
    // `zip64`: the large members carry ZIP64 sizes (needed from 4 GiB on).
    zip_package(const std::string& path, bool zip64);
    ~zip_package();
    zip_package(const zip_package&) = delete;
    zip_package& operator=(const zip_package&) = delete;

    // Adds a member holding `data`, deflated at zlib's default level.
    void add(const std::string& name, std::string_view data);

    // Starts a member whose deflated bytes follow through write_packed().
    void begin_packed(const std::string& name);
    void write_packed(std::string_view bytes);
    // Ends it: `size` bytes of data before compression, with CRC-32 `crc`.
    void end_packed(std::uint64_t size, std::uint32_t crc);
    // Bytes of the current packed member written so far.
    std::uint64_t packed_so_far() const { return packed_so_far_; }

    // Writes the zip directory and closes the file.
    void finish();

private:
    void* zip_ = nullptr;
    bool zip64_;
    std::uint64_t packed_so_far_ = 0;
};

}  // namespace vantoro
