// A scratch file for processing tests: holds exactly the given bytes, removed when it goes away.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vantoro::testing_support {

class temp_file {
public:
    explicit temp_file(const std::string& bytes) {
        static int counter = 0;
        path_ = (std::filesystem::temp_directory_path() /
                 ("vantoro_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".csv"))
                    .string();
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~temp_file() { std::remove(path_.c_str()); }
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace vantoro::testing_support
