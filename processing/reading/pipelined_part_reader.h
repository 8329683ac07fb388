// A zip part inflated on a thread of its own while the caller scans what came before: inflating
// takes about a quarter of a large XLSX sheet's reading, and the machine has a second core.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "processing/reading/zip_part_reader.h"

namespace vantoro {

class pipelined_part_reader {
public:
    /// Opens part `name` of `archive` (as zip_part_reader does) and starts inflating it ahead.
    /// The archive must not be used otherwise until this reader is gone.
    pipelined_part_reader(zip_archive& archive, std::string_view name);
    /// Stops the inflating (when the caller needs no more of the part) and waits for it.
    ~pipelined_part_reader();
    pipelined_part_reader(const pipelined_part_reader&) = delete;
    pipelined_part_reader& operator=(const pipelined_part_reader&) = delete;

    /// Copies the next inflated step into `into` (room for zip_inflate_step_for(declared_size())
    /// bytes); how many
    /// bytes, 0 once the part has ended. Throws what zip_part_reader::read_into() threw.
    std::size_t read_into(char* into);

    std::uint64_t declared_size() const { return declared_size_; }
    /// The bytes handed out so far.
    std::uint64_t inflated() const { return handed_out_; }

private:
    struct chunk {
        std::vector<char> bytes;
        std::size_t size = 0;
    };
    void inflate_ahead();

    zip_part_reader reader_;
    std::uint64_t declared_size_;
    std::uint64_t handed_out_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<chunk> free_, full_;
    bool stop_ = false;
    bool ended_ = false;  // the inflating thread has handed over its last chunk
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace vantoro
