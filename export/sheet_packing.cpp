// A worksheet's blocks made and deflated by a few threads, stored in order by the calling thread.
#include "export/sheet_packing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "export/deflate_pieces.h"

namespace vantoro {

namespace {

// How long the storing thread waits for a block before it looks for a cancel again.
constexpr auto cancel_look = std::chrono::milliseconds(20);

struct block_result {
    packed_piece piece;
    written_rows rows;
    std::exception_ptr error;
    bool ready = false;
};

// The blocks of one sheet and the threads that make them. Block i may be taken once block
// i - window has been stored, so at most `window` results wait in memory; the destructor stops
// the threads and waits for them.
class block_makers {
public:
    block_makers(const sheet_part& part, const packing_settings& settings)
        : part_(part),
          settings_(settings),
          blocks_((part.rows + settings.rows_per_block - 1) / settings.rows_per_block),
          window_(std::max<std::size_t>(2 * settings.threads, 2)),
          results_(window_) {
        const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(settings.threads, blocks_));
        try {
            for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { run(); });
        } catch (...) {
            stop_threads();  // a thread that cannot start: those started so far end first
            throw;
        }
    }
    ~block_makers() { stop_threads(); }
    block_makers(const block_makers&) = delete;
    block_makers& operator=(const block_makers&) = delete;

    std::size_t blocks() const { return blocks_; }

    // Gives the bytes of a stored block back, for a later block to reuse: a fresh buffer of a
    // megabyte for each block would cost the kernel's zeroing of its pages every time.
    void give_back(std::string&& bytes) {
        std::lock_guard lock(mutex_);
        if (spare_.size() < window_) spare_.push_back(std::move(bytes));
    }

    // Asks the threads to stop at their next look (a few thousand rows).
    void stop_soon() { stop_flag_ = true; }

    // Waits for block `i` (the next to store), looking for a cancel every few milliseconds.
    block_result take(std::size_t i, work_progress* progress) {
        std::unique_lock lock(mutex_);
        block_result& slot = results_[i % window_];
        while (!slot.ready) {
            if (failure_) std::rethrow_exception(failure_);
            if (progress && progress->cancel_requested()) {
                lock.unlock();
                check_cancelled(progress);
                lock.lock();
            }
            ready_.wait_for(lock, cancel_look);
        }
        block_result result = std::move(slot);
        slot = block_result{};
        stored_ = i + 1;
        lock.unlock();
        room_.notify_all();
        return result;
    }

private:
    void stop_threads() {
        stop_flag_ = true;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    // A thread's work; a failure outside any block (no memory for its compressor) ends the
    // sheet's packing through failure_.
    void run() {
        try {
            make_blocks();
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
            }
            ready_.notify_all();
        }
    }

    void make_blocks() {
        piece_deflater deflater(settings_.level);
        std::string xml;
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stop_ || next_ >= blocks_ || next_ < stored_ + window_; });
                if (stop_ || next_ >= blocks_) return;
                i = next_++;
            }
            block_result result;
            {
                std::lock_guard lock(mutex_);
                if (!spare_.empty()) {
                    result.piece.bytes = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            try {
                const std::size_t first = i * settings_.rows_per_block;
                const std::size_t count = std::min(settings_.rows_per_block, part_.rows - first);
                xml.clear();
                result.rows = write_rows(part_, first, count, xml, stop_flag_);
                deflater.pack(xml, result.piece);
            } catch (...) {
                result.error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                result.ready = true;
                results_[i % window_] = std::move(result);
            }
            ready_.notify_all();
            if (stop_flag_.load(std::memory_order_relaxed)) return;
        }
    }

    const sheet_part& part_;
    const packing_settings& settings_;
    const std::size_t blocks_;
    const std::size_t window_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::vector<block_result> results_;
    std::vector<std::string> spare_;
    std::exception_ptr failure_;
    std::size_t next_ = 0;    // the next block to take
    std::size_t stored_ = 0;  // blocks stored so far
    bool stop_ = false;
    std::atomic<bool> stop_flag_{false};  // stop_, for the row loops to see without the lock
    std::vector<std::thread> threads_;
};

// Adds one piece to the member and to its CRC-32 and size.
class member_stream {
public:
    member_stream(zip_package& zip, packed_sheet& sheet) : zip_(zip), sheet_(sheet) {}

    void add(const packed_piece& piece, std::size_t first_data_row, std::size_t data_rows) {
        sheet_.pieces.push_back({zip_.packed_so_far(), piece.bytes.size(), piece.size, first_data_row, data_rows});
        zip_.write_packed(piece.bytes);
        crc_ = size_ == 0 ? piece.crc : joined_crc(crc_, piece.crc, piece.size);
        size_ += piece.size;
    }

    void finish() {
        zip_.write_packed(deflate_stream_end);
        zip_.end_packed(size_, crc_);
    }

private:
    zip_package& zip_;
    packed_sheet& sheet_;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
};

void count_rows(packed_sheet& sheet, written_rows&& rows) {
    if (rows.rows > 0) {
        sheet.rows += rows.rows;
        sheet.last_row = rows.last_row;
    }
    for (std::string& line : rows.shortened) sheet.shortened.push_back(std::move(line));
}

}  // namespace

packed_sheet pack_sheet(const sheet_part& part, const sheet_extent& extent, bool selected, zip_package& zip,
                        const std::string& member_name, const packing_settings& settings, work_progress* progress) {
    packed_sheet sheet;
    piece_deflater deflater(settings.level);
    packed_piece piece;

    zip.begin_packed(member_name);
    member_stream member(zip, sheet);
    std::string xml = worksheet_head_xml(extent, selected);
    count_rows(sheet, write_header_row(part, xml));
    deflater.pack(xml, piece);
    member.add(piece, 0, 0);

    if (part.rows > 0) {
        block_makers makers(part, settings);
        try {
            for (std::size_t i = 0; i < makers.blocks(); ++i) {
                block_result block = makers.take(i, progress);
                if (block.error) std::rethrow_exception(block.error);
                const std::size_t first = i * settings.rows_per_block;
                member.add(block.piece, first, std::min(settings.rows_per_block, part.rows - first));
                count_rows(sheet, std::move(block.rows));
                makers.give_back(std::move(block.piece.bytes));
                set_done(progress, std::min(part.rows, first + settings.rows_per_block));
                check_cancelled(progress);
            }
        } catch (...) {
            makers.stop_soon();
            throw;
        }
    }

    xml.assign(worksheet_tail_xml(extent));
    deflater.pack(xml, piece);
    member.add(piece, part.rows, 0);
    member.finish();
    return sheet;
}

}  // namespace vantoro
