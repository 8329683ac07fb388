// Marks the window busy with a load or an export for the length of a scope.
#pragma once

namespace vantoro {

class work_guard {
public:
    explicit work_guard(bool& busy) : busy_(busy) { busy_ = true; }
    ~work_guard() { busy_ = false; }
    work_guard(const work_guard&) = delete;
    work_guard& operator=(const work_guard&) = delete;

private:
    bool& busy_;
};

}  // namespace vantoro
