// A private temporary file that fuzz targets write their input into, for the entry points that
// take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace vantoro::fuzz {

// The path of this process's scratch file (one per process, so parallel fuzz jobs never share).
inline const std::string& scratch_path() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string p = (dir && *dir) ? dir : "/tmp";
        p += "/vantoro_fuzz_" + std::to_string(::getpid()) + ".csv";
        std::atexit([] { std::remove(scratch_path().c_str()); });
        return p;
    }();
    return path;
}

// Replaces the scratch file's contents with `data`; returns its path.
inline const std::string& write_scratch(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratch_path();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
    return path;
}

}  // namespace vantoro::fuzz
