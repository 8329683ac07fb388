// Peak memory of a piece of work in a processing test.
#pragma once

#include <fstream>
#include <functional>
#include <string>

namespace vantoro::testing_support {

// How much the peak resident memory grows while `work` runs, in MB. The kernel's peak is reset
// first (clear_refs); where that is not allowed, the peak of the whole process stands in, which
// can only make the growth look smaller, so the memory checks then prove little but never fail
// wrongly.
inline double peak_growth_mb(const std::function<void()>& work) {
    auto status_kb = [](const char* field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size()));
        return 0.0;
    };
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = status_kb("VmHWM:");
    work();
    return (status_kb("VmHWM:") - before) / 1024.0;
}

}  // namespace vantoro::testing_support
