// Work split into parts that run on threads of their own, for the passes of a load that touch
// every byte or every row of a report. Results never depend on how many parts there are: each
// caller gives every part its own range of the input and its own place in the output.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "processing/work_progress.h"

namespace vantoro {

// The threads a load uses: `requested` when it is not 0, otherwise one per processor core.
std::size_t load_threads(std::size_t requested);

// How many parts `units` of work (bytes, rows) make when a part should hold at least
// `min_units` of them and `threads` threads are there: 1 for small work, at most `threads`.
inline std::size_t part_count(std::size_t units, std::size_t min_units, std::size_t threads) {
    if (threads <= 1 || min_units == 0) return threads == 0 ? 1 : threads;
    const std::size_t fit = units / min_units;
    return fit < 1 ? 1 : (fit < threads ? fit : threads);
}

// The first unit of part `part` when `units` are cut into `parts` nearly equal parts.
inline std::size_t part_begin(std::size_t units, std::size_t parts, std::size_t part) {
    return units / parts * part + units % parts * part / parts;
}

// Runs work(part) for every part in [0, parts): part 0 on the calling thread, every other on a
// thread of its own (std::thread), and returns once all have ended. When parts fail, the
// exception of the lowest failing part is rethrown: the one a single pass over the parts in
// order would have met first.
template <typename work_type>
void run_parts(std::size_t parts, work_type&& work) {
    if (parts <= 1) {
        work(std::size_t{0});
        return;
    }
    std::vector<std::exception_ptr> failures(parts);
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    try {
        for (std::size_t part = 1; part < parts; ++part)
            threads.emplace_back([&work, &failures, part] {
                try {
                    work(part);
                } catch (...) {
                    failures[part] = std::current_exception();
                }
            });
    } catch (...) {
        // No thread could be started: the parts not started run here, in order.
        for (std::size_t part = threads.size() + 1; part < parts; ++part) {
            try {
                work(part);
            } catch (...) {
                failures[part] = std::current_exception();
            }
        }
    }
    try {
        work(std::size_t{0});
    } catch (...) {
        failures[0] = std::current_exception();
    }
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

// Progress of one stage shared by the parts of a pass: each part adds what it has done, and
// the calling thread's part (part 0) publishes the sum, so the stage's count only ever grows.
class shared_progress {
public:
    shared_progress(work_progress* progress, std::uint64_t base) : progress_(progress), base_(base) {}

    // Adds `units` done by any part; part 0 also publishes the sum and honours a stop request,
    // every other part only honours the stop request.
    void add(std::size_t part, std::uint64_t units) {
        const std::uint64_t done = done_.fetch_add(units, std::memory_order_relaxed) + units;
        if (progress_ == nullptr) return;
        if (part == 0) progress_->set_done(base_ + done);
        progress_->check_cancelled();
    }

private:
    work_progress* progress_;
    std::uint64_t base_;
    std::atomic<std::uint64_t> done_{0};
};

// Faults in the whole pages of [data, data + bytes) on up to `parts` threads, so that the
// kernel zeroes fresh memory on every core rather than on the one thread that first writes it
// (on our machines that zeroing is the largest single cost of a large load); with `parts` 1, on
// the calling thread, for a part that fills its own range. Does nothing where the kernel cannot
// populate pages ahead (MADV_POPULATE_WRITE).
void populate_pages(void* data, std::size_t bytes, std::size_t parts);

}  // namespace vantoro
