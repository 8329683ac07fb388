#include "processing/reading/isolated_workbook_read.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "processing/reading/file_descriptor.h"
#include "processing/reading/record_splitter.h"
#include "processing/report_table.h"

namespace vantoro {

namespace {

std::atomic<workbook_child_for_tests> child_for_tests{workbook_child_for_tests::reads};

// What the child's answer starts with.
enum class answer : char { sheet = 'S', refused = 'E', no_memory = 'M', cancelled = 'C' };

// The child's side: the answer written to the pipe through a buffer.
class answer_writer {
public:
    explicit answer_writer(int fd) : fd_(fd) { buffer_.reserve(capacity); }
    ~answer_writer() { flush(); }

    void bytes(const void* data, std::size_t size) {
        const char* p = static_cast<const char*>(data);
        if (buffer_.size() + size > capacity) flush();
        if (size >= capacity) {
            write_all(p, size);
            return;
        }
        buffer_.append(p, size);
    }
    template <typename value>
    void plain(value v) {
        bytes(&v, sizeof v);
    }
    void text(std::string_view s) {
        plain<std::uint64_t>(s.size());
        bytes(s.data(), s.size());
    }
    void flush() {
        write_all(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    static constexpr std::size_t capacity = std::size_t{1} << 20;
    void write_all(const char* p, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(3);  // the parent stopped listening
            p += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    int fd_;
    std::string buffer_;
};

void write_sheet(answer_writer& out, const workbook_sheet_text& got) {
    out.plain(answer::sheet);
    out.plain<std::uint64_t>(got.sheets.size());
    for (const std::string& name : got.sheets) out.text(name);
    out.plain<std::uint64_t>(got.sheet);
    out.plain<std::uint64_t>(got.text.row_of_line.size());
    out.bytes(got.text.row_of_line.data(), got.text.row_of_line.size() * sizeof(std::uint32_t));
    out.text(got.text.text ? got.text.text->view() : std::string_view());
}

// The parent's side: the answer read back; any shortfall means the child did not finish it.
class answer_reader {
public:
    explicit answer_reader(std::string_view bytes) : rest_(bytes) {}
    struct incomplete {};

    void bytes(void* data, std::size_t size) {
        if (size > rest_.size()) throw incomplete{};
        if (size) std::memcpy(data, rest_.data(), size);
        rest_.remove_prefix(size);
    }
    template <typename value>
    value plain() {
        value v;
        bytes(&v, sizeof v);
        return v;
    }
    // A count of items of `item_size` bytes at least, checked against what is left.
    std::size_t count(std::size_t item_size) {
        const auto n = plain<std::uint64_t>();
        if (n > rest_.size() / std::max<std::size_t>(item_size, 1)) throw incomplete{};
        return static_cast<std::size_t>(n);
    }
    std::string text() {
        std::string s(count(1), '\0');
        bytes(s.data(), s.size());
        return s;
    }
    bool done() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

workbook_sheet_text read_sheet(answer_reader& in) {
    workbook_sheet_text got;
    got.sheets.resize(in.count(8));
    for (std::string& name : got.sheets) name = in.text();
    got.sheet = static_cast<std::size_t>(in.plain<std::uint64_t>());
    if (got.sheet >= got.sheets.size()) throw answer_reader::incomplete{};
    got.text.row_of_line.resize(in.count(sizeof(std::uint32_t)));
    in.bytes(got.text.row_of_line.data(), got.text.row_of_line.size() * sizeof(std::uint32_t));
    const std::size_t size = in.count(1);
    got.text.text = text_store::allocate(size);
    in.bytes(got.text.text->mutable_data(), size);
    if (!in.done()) throw answer_reader::incomplete{};
    return got;
}

[[noreturn]] void run_child(int fd, const std::function<workbook_sheet_text(work_progress*)>& read,
                            work_progress* shared) {
    if (child_for_tests.load() == workbook_child_for_tests::crashes) std::abort();
    while (child_for_tests.load() == workbook_child_for_tests::hangs) ::pause();
    {
        answer_writer out(fd);
        try {
            write_sheet(out, read(shared));
        } catch (const work_cancelled&) {
            out.plain(answer::cancelled);
        } catch (const std::bad_alloc&) {
            out.plain(answer::no_memory);
        } catch (const std::exception& e) {
            out.plain(answer::refused);
            out.text(e.what());
        }
    }
    // No destructor of the parent's objects runs here: the child only leaves.
    ::_exit(0);
}

// The progress object the child reports into, in memory shared with the parent. The child only
// sets its count and reads its stop flag (atomics, which work across processes); only the parent
// ever takes its lock.
class shared_progress_page {
public:
    shared_progress_page() {
        memory_ = ::mmap(nullptr, sizeof(work_progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory_ == MAP_FAILED) throw std::bad_alloc();
        progress_ = new (memory_) work_progress();
    }
    ~shared_progress_page() {
        progress_->~work_progress();
        ::munmap(memory_, sizeof(work_progress));
    }
    shared_progress_page(const shared_progress_page&) = delete;
    shared_progress_page& operator=(const shared_progress_page&) = delete;
    work_progress* get() { return progress_; }

private:
    void* memory_ = nullptr;
    work_progress* progress_ = nullptr;
};

// The child, stopped and waited for on every way out of the parent's reading that did not wait
// for it already.
class child_process {
public:
    explicit child_process(pid_t pid) : pid_(pid) {}
    ~child_process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    void stop() { ::kill(pid_, SIGKILL); }
    // The child's status once it has ended.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

}  // namespace

void set_workbook_child_for_tests(workbook_child_for_tests mode) { child_for_tests.store(mode); }

workbook_sheet_text read_workbook_isolated(const std::string& path,
                                           const std::function<workbook_sheet_text(work_progress*)>& read,
                                           work_progress* progress) {
    check_cancelled(progress);
    shared_progress_page shared;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw processing_error("The workbook " + quoted_path(path) +
                                                             " cannot be read: no pipe to its reader (" +
                                                             std::strerror(errno) + ").");
    file_descriptor from_child(ends[0]), to_parent(ends[1]);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw processing_error("The workbook " + quoted_path(path) + " cannot be read: its reader could not start (" +
                               std::strerror(errno) + ").");
    if (pid == 0) {
        ::close(ends[0]);
        run_child(ends[1], read, shared.get());
    }
    child_process child(pid);
    to_parent.close();

    // Everything the child writes, while its progress is passed on and a stop is watched for.
    std::string answer_bytes;
    std::string chunk(std::size_t{1} << 20, '\0');
    for (;;) {
        if (progress && progress->cancel_requested()) {
            child.stop();
            child.wait();
            throw work_cancelled();
        }
        set_done(progress, shared.get()->read().done);
        pollfd waiting{from_child.get(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, 50);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::read(from_child.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer_bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
    from_child.close();
    const int status = child.wait();

    const std::string damaged = "The workbook " + quoted_path(path) +
                                " is damaged and cannot be read: the library that reads it stopped on it. Open it "
                                "in a spreadsheet program, save it again (as XLSX if you can), and load that copy.";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer_bytes.empty()) throw processing_error(damaged);
    answer_reader in(std::string_view(answer_bytes).substr(1));
    try {
        switch (static_cast<answer>(answer_bytes[0])) {
            case answer::sheet: return read_sheet(in);
            case answer::refused: throw processing_error(in.text());
            case answer::no_memory: throw std::bad_alloc();
            case answer::cancelled: throw work_cancelled();
        }
    } catch (const answer_reader::incomplete&) {
    }
    throw processing_error(damaged);
}

}  // namespace vantoro
