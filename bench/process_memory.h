// Resident memory of this process, as the benchmarks report it.
#pragma once

#include <fstream>
#include <string>

namespace vantoro::bench {

// A resident-memory figure of this process from /proc/self/status, in MB ("VmRSS", "VmHWM").
inline double status_mb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

// Makes the kernel's high-water mark of resident memory start again from the current value.
inline void reset_peak_memory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

}  // namespace vantoro::bench
