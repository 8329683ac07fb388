#include "processing/reading/pipelined_part_reader.h"

#include <cstring>

namespace vantoro {

namespace {

// Steps inflated ahead: enough that neither side waits for the other while both run.
constexpr std::size_t steps_ahead = 3;

}  // namespace

pipelined_part_reader::pipelined_part_reader(zip_archive& archive, std::string_view name)
    : reader_(archive, name), declared_size_(reader_.declared_size()) {
    const std::size_t step = zip_inflate_step_for(declared_size_);
    for (std::size_t i = 0; i < steps_ahead; ++i) free_.push_back(chunk{std::vector<char>(step), 0});
    thread_ = std::thread([this] { inflate_ahead(); });
}

pipelined_part_reader::~pipelined_part_reader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void pipelined_part_reader::inflate_ahead() {
    while (true) {
        chunk next;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !free_.empty(); });
            if (stop_) return;
            next = std::move(free_.front());
            free_.pop_front();
        }
        try {
            next.size = reader_.read_into(next.bytes.data(), next.bytes.size());
        } catch (...) {
            std::lock_guard lock(mutex_);
            error_ = std::current_exception();
            ended_ = true;
            changed_.notify_all();
            return;
        }
        std::lock_guard lock(mutex_);
        full_.push_back(std::move(next));
        if (full_.back().size == 0) ended_ = true;
        changed_.notify_all();
        if (ended_) return;
    }
}

std::size_t pipelined_part_reader::read_into(char* into) {
    chunk next;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !full_.empty() || ended_; });
        if (full_.empty()) {
            if (error_) std::rethrow_exception(error_);
            return 0;
        }
        next = std::move(full_.front());
        full_.pop_front();
    }
    std::memcpy(into, next.bytes.data(), next.size);
    const std::size_t size = next.size;
    handed_out_ += size;
    {
        std::lock_guard lock(mutex_);
        free_.push_back(std::move(next));
    }
    changed_.notify_all();
    return size;
}

}  // namespace vantoro
