// Progress and cancellation of long work (a load, an export) without any GUI type. The worker
// thread names its stage and counts what it has done; any other thread may read a snapshot of
// that and ask the work to stop, which the worker notices at its next check.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace vantoro {

// Thrown by the worker when the caller asked it to stop; nothing it was making is kept.
class work_cancelled : public std::runtime_error {
public:
    work_cancelled() : std::runtime_error("Cancelled") {}
};

class work_progress {
public:
    struct snapshot {
        std::string stage;         // for example "Reading", "Writing sheet 2 of 4"
        std::uint64_t done = 0;    // units (rows) done in this stage
        std::uint64_t total = 0;   // units in this stage, 0 when not known
    };

    virtual ~work_progress() = default;

    // --- Worker side ---
    // Starts a stage of `total` units (0 when not known); done restarts at 0. Throws
    // work_cancelled when a stop was asked for. Virtual so that an observer (a test, a log) can
    // hear of every stage as it begins; it calls this one to keep the shared state.
    virtual void begin_stage(std::string name, std::uint64_t total = 0);
    // Records that `done` units of the stage are finished. Cheap enough for every few thousand rows.
    void set_done(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }
    // Throws work_cancelled when a stop was asked for.
    void check_cancelled() const {
        if (cancel_requested()) throw work_cancelled();
    }
    // Makes a stop asked of `leader` a stop of this work too: a part of larger work (one
    // statement of several) reports its own progress and still hears the whole work's Cancel.
    void follow(const work_progress* leader) { leader_ = leader; }

    // --- Any thread ---
    void request_cancel() { cancel_.store(true, std::memory_order_relaxed); }
    bool cancel_requested() const {
        return cancel_.load(std::memory_order_relaxed) || (leader_ && leader_->cancel_requested());
    }
    snapshot read() const;

private:
    mutable std::mutex mutex_;  // guards stage_
    std::string stage_;
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    std::atomic<bool> cancel_{false};
    const work_progress* leader_ = nullptr;
};

// The worker's side for code that may run without a progress object.
inline void begin_stage(work_progress* progress, std::string name, std::uint64_t total = 0) {
    if (progress) progress->begin_stage(std::move(name), total);
}
inline void set_done(work_progress* progress, std::uint64_t done) {
    if (progress) progress->set_done(done);
}
inline void check_cancelled(const work_progress* progress) {
    if (progress) progress->check_cancelled();
}

}  // namespace vantoro
