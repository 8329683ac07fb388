#include "processing/work_progress.h"

namespace vantoro {

void work_progress::begin_stage(std::string name, std::uint64_t total) {
    check_cancelled();
    {
        std::lock_guard lock(mutex_);
        stage_ = std::move(name);
    }
    total_.store(total, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
}

work_progress::snapshot work_progress::read() const {
    snapshot s;
    {
        std::lock_guard lock(mutex_);
        s.stage = stage_;
    }
    s.total = total_.load(std::memory_order_relaxed);
    s.done = done_.load(std::memory_order_relaxed);
    return s;
}

}  // namespace vantoro
