// Recognising a statement file that is byte for byte one already given.
#pragma once

#include <cstdint>
#include <string>

namespace vantoro {

/// A file's size and a hash of its first and last 64 KiB: equal for equal files, so it chooses
/// the files worth comparing; same_bytes() decides. {0, 0} when the file cannot be read.
struct file_fingerprint {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    bool operator==(const file_fingerprint&) const = default;
};

file_fingerprint fingerprint_file(const std::string& path);

/// Whether the two files hold the same bytes (read and compared in 1 MiB pieces).
bool same_bytes(const std::string& a, const std::string& b);

}  // namespace vantoro
