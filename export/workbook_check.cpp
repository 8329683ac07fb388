// Reading a finished workbook back: its zip directory, every member inflated, every worksheet's
// rows counted and its numbers compared with those written. Written here instead of with a zip
// library: the check streams each member through zlib once, counting rows on the way, in a fixed
// few hundred kilobytes of memory, or, for a worksheet written in pieces, inflates the pieces on
// every core with libdeflate (a piece at a time per core), within a small share of the export's
// time.
#include "export/workbook_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <optional>
#include <string_view>

#include "export/deflate_pieces.h"
#include "export/failure_reasons.h"
#include "export/sheet_xml.h"
#include "export/workbook_writer.h"

namespace vantoro {

namespace {

constexpr std::size_t input_chunk = std::size_t{1} << 20;
constexpr std::size_t output_chunk = std::size_t{1} << 18;
// History kept before each inflated chunk, so that a row tag cut by a chunk end is still found.
constexpr std::size_t history = 64;

constexpr std::uint32_t local_header_signature = 0x04034b50;
constexpr std::uint32_t directory_signature = 0x02014b50;
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;

[[noreturn]] void damaged(const std::string& what) {
    throw export_error("the written workbook failed its check: " + what);
}

std::uint64_t little_endian(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

class file_reader {
public:
    // Reads the file open at `fd`, which stays open and is not closed here.
    explicit file_reader(int fd) : fd_(fd) { measure(); }
    explicit file_reader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), owned_(true) {
        if (fd_ < 0) throw export_error("cannot read the written workbook back: " + errno_reason(errno));
        try {
            measure();
        } catch (...) {
            ::close(fd_);
            throw;
        }
    }
    ~file_reader() {
        if (owned_) ::close(fd_);
    }
    file_reader(const file_reader&) = delete;
    file_reader& operator=(const file_reader&) = delete;

    std::uint64_t size() const { return size_; }

    void read(std::uint64_t offset, std::size_t length, unsigned char* out) const {
        if (offset > size_ || length > size_ - offset) damaged("a zip record points past the end of the file");
        while (length > 0) {
            ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw export_error("cannot read the written workbook back: " + errno_reason(errno));
            if (n == 0) damaged("the file ends early");
            out += n;
            offset += static_cast<std::uint64_t>(n);
            length -= static_cast<std::size_t>(n);
        }
    }

private:
    void measure() {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throw export_error("cannot read the written workbook back: " + errno_reason(errno));
        size_ = static_cast<std::uint64_t>(st.st_size);
    }

    int fd_;
    bool owned_ = false;
    std::uint64_t size_ = 0;
};

struct zip_member {
    std::string name;
    std::uint32_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t packed_size = 0;
    std::uint64_t size = 0;
    std::uint64_t header_offset = 0;
};

struct zip_directory {
    std::vector<zip_member> members;
    std::uint64_t offset = 0;  // where the directory starts: every member's data lies before it
};

// Replaces the 32-bit fields that hold 0xFFFFFFFF by their values in the ZIP64 extra field.
void apply_zip64_extra(zip_member& m, const unsigned char* extra, std::size_t length, bool size_mark,
                       bool packed_mark, bool offset_mark) {
    std::size_t pos = 0;
    while (pos + 4 <= length) {
        const auto id = little_endian(extra + pos, 2);
        const auto field_length = static_cast<std::size_t>(little_endian(extra + pos + 2, 2));
        if (pos + 4 + field_length > length) break;
        if (id == 0x0001) {
            const unsigned char* p = extra + pos + 4;
            std::size_t left = field_length;
            auto take = [&](std::uint64_t& field) {
                if (left < 8) damaged("a ZIP64 field of '" + m.name + "' is short");
                field = little_endian(p, 8);
                p += 8;
                left -= 8;
            };
            if (size_mark) take(m.size);
            if (packed_mark) take(m.packed_size);
            if (offset_mark) take(m.header_offset);
            return;
        }
        pos += 4 + field_length;
    }
    if (size_mark || packed_mark || offset_mark) damaged("'" + m.name + "' lacks its ZIP64 sizes");
}

zip_directory read_directory(const file_reader& file) {
    // The end record is the last 22 bytes, unless a comment (at most 65,535 bytes) follows it.
    const std::size_t tail_length = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 22 + 65535));
    if (tail_length < 22) damaged("the file is too short to be a zip file");
    std::vector<unsigned char> tail(tail_length);
    const std::uint64_t tail_offset = file.size() - tail_length;
    file.read(tail_offset, tail_length, tail.data());
    std::size_t end_pos = tail_length - 22 + 1;
    do {
        --end_pos;
        if (little_endian(&tail[end_pos], 4) == end_signature) break;
    } while (end_pos > 0);
    if (little_endian(&tail[end_pos], 4) != end_signature) damaged("the zip directory's end record is missing");

    std::uint64_t count = little_endian(&tail[end_pos + 10], 2);
    std::uint64_t directory_size = little_endian(&tail[end_pos + 12], 4);
    std::uint64_t directory_offset = little_endian(&tail[end_pos + 16], 4);
    const std::uint64_t end_offset = tail_offset + end_pos;
    if (count == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
        if (end_offset < 20) damaged("the ZIP64 locator is missing");
        unsigned char locator[20];
        file.read(end_offset - 20, 20, locator);
        if (little_endian(locator, 4) != zip64_locator_signature) damaged("the ZIP64 locator is missing");
        unsigned char record[56];
        file.read(little_endian(locator + 8, 8), 56, record);
        if (little_endian(record, 4) != zip64_end_signature) damaged("the ZIP64 end record is missing");
        count = little_endian(record + 32, 8);
        directory_size = little_endian(record + 40, 8);
        directory_offset = little_endian(record + 48, 8);
    }
    if (directory_offset > end_offset || directory_size > end_offset - directory_offset)
        damaged("the zip directory lies outside the file");

    std::vector<unsigned char> directory(static_cast<std::size_t>(directory_size));
    file.read(directory_offset, directory.size(), directory.data());
    zip_directory result;
    result.offset = directory_offset;
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (pos + 46 > directory.size() || little_endian(&directory[pos], 4) != directory_signature)
            damaged("the zip directory is cut off after " + std::to_string(i) + " of " +
                    std::to_string(count) + " members");
        const unsigned char* h = &directory[pos];
        const std::size_t name_length = static_cast<std::size_t>(little_endian(h + 28, 2));
        const std::size_t extra_length = static_cast<std::size_t>(little_endian(h + 30, 2));
        const std::size_t comment_length = static_cast<std::size_t>(little_endian(h + 32, 2));
        if (pos + 46 + name_length + extra_length + comment_length > directory.size())
            damaged("the zip directory is cut off");
        zip_member m;
        m.method = static_cast<std::uint32_t>(little_endian(h + 10, 2));
        m.crc = static_cast<std::uint32_t>(little_endian(h + 16, 4));
        m.packed_size = little_endian(h + 20, 4);
        m.size = little_endian(h + 24, 4);
        m.header_offset = little_endian(h + 42, 4);
        m.name.assign(reinterpret_cast<const char*>(h + 46), name_length);
        apply_zip64_extra(m, h + 46 + name_length, extra_length, m.size == 0xFFFFFFFF,
                          m.packed_size == 0xFFFFFFFF, m.header_offset == 0xFFFFFFFF);
        result.members.push_back(std::move(m));
        pos += 46 + name_length + extra_length + comment_length;
    }
    return result;
}

// The finite numbers of a sheet's table in the order its number cells hold them: row by row,
// left to right. NaN leaves a cell empty and an infinity becomes a text, so neither has a <v>.
class number_cursor {
public:
    explicit number_cursor(const expected_sheet& sheet) : number_cursor(sheet, 0, sheet.data_rows) {}
    // The numbers of the `count` data rows from the sheet's `first`-th on only.
    number_cursor(const expected_sheet& sheet, std::size_t first, std::size_t count)
        : name_(sheet.name), rows_(count), first_(first) {
        const report_table& table = *sheet.table;
        for (std::size_t c = 0; c < table.column_count(); ++c)
            if (!table.columns[c].is_text())
                columns_.push_back(
                    {table.columns[c].values().data() + sheet.first_row + first, static_cast<std::uint32_t>(c)});
    }

    // Compares the text of one number cell with the next number expected.
    void take(std::string_view text) {
        if (!advance()) damaged("the sheet \"" + name_ + "\" has more number cells than were written");
        const double expected = columns_[column_].values[row_];
        double read = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
        if (error != std::errc() || end != text.data() + text.size() ||
            std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(expected)) {
            std::string written;
            append_number(written, expected);
            std::string cell;
            append_cell_reference(cell, static_cast<std::uint32_t>(first_ + row_ + 1), columns_[column_].index);
            damaged("the sheet \"" + name_ + "\", cell " + cell + " reads back as '" + std::string(text) +
                    "' instead of " + written);
        }
        ++column_;
    }

    [[noreturn]] void too_long() const {
        damaged("the sheet \"" + name_ + "\" has a number cell that holds more than a number");
    }

    // Throws when numbers that were written have no cell.
    void finish() {
        if (advance()) damaged("the sheet \"" + name_ + "\" has fewer number cells than were written");
    }

private:
    struct number_column {
        const double* values;
        std::uint32_t index;
    };

    // Moves to the next finite number from the current position; false when there is none.
    bool advance() {
        for (;;) {
            if (column_ == columns_.size()) {
                column_ = 0;
                ++row_;
            }
            if (row_ >= rows_ || columns_.empty()) return false;
            if (std::isfinite(columns_[column_].values[row_])) return true;
            ++column_;
        }
    }

    std::string name_;
    std::size_t rows_;
    std::size_t first_;
    std::vector<number_column> columns_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
};

// The first `tag` in [from, end) that lies wholly inside it, or nullptr. It looks for the tag's
// byte at `key` with memchr, which runs through XML several times as fast as memmem does with a
// needle of three bytes, and compares the rest where it finds one: `key` names a byte that the
// sheets' XML holds rarely outside the tag ('v' for "<v>", 'w' for "<row r=\"").
char* find_tag(char* from, char* end, std::string_view tag, std::size_t key) {
    char* p = from + key;
    while (p < end) {
        void* hit = std::memchr(p, tag[key], static_cast<std::size_t>(end - p));
        if (!hit) return nullptr;
        char* start = static_cast<char*>(hit) - key;
        if (end - start < static_cast<std::ptrdiff_t>(tag.size())) return nullptr;
        if (std::memcmp(start, tag.data(), tag.size()) == 0) return start;
        p = static_cast<char*>(hit) + 1;
    }
    return nullptr;
}

// Counts the <row r="N"> tags of a worksheet's XML as it streams past, and keeps its last bytes.
// A tag cut by the end of one chunk is found in the next: each chunk is handed over with room
// for `history` bytes before it, where the end of the previous chunk is put back.
class row_scanner {
public:
    // `numbers`, when given, hears the text of every number cell (<v>...</v>).
    explicit row_scanner(number_cursor* numbers = nullptr) : numbers_(numbers) {}

    void feed(char* chunk, std::size_t length) {
        char* begin = chunk - tail_length_;
        std::memcpy(begin, tail_, tail_length_);
        char* end = chunk + length;
        char* p = chunk - unscanned_;
        static constexpr std::string_view tag = "<row r=\"";
        while (true) {
            char* hit = find_tag(p, end, tag, 3);
            if (!hit) {
                // The last few positions may start a tag that the next chunk completes.
                p = std::max(p, end - (tag.size() - 1));
                break;
            }
            char* digits = static_cast<char*>(hit) + tag.size();
            char* q = digits;
            std::uint64_t number = 0;
            while (q < end && *q >= '0' && *q <= '9' && q - digits < 19) number = number * 10 + static_cast<std::uint64_t>(*q++ - '0');
            if (q == end) {
                p = static_cast<char*>(hit);  // the number goes on in the next chunk
                break;
            }
            if (*q != '"' || q == digits || number <= last_row_) in_order_ = false;
            if (rows_ == 0) first_row_ = number;
            ++rows_;
            last_row_ = number;
            p = q;
        }
        if (numbers_) scan_numbers(chunk - unscanned_numbers_, end);
        const std::size_t keep = std::min<std::size_t>(history, static_cast<std::size_t>(end - begin));
        std::memcpy(tail_, end - keep, keep);
        tail_length_ = keep;
        unscanned_ = static_cast<std::size_t>(end - p);
    }

    std::uint64_t rows() const { return rows_; }
    std::uint64_t first_row() const { return first_row_; }
    std::uint64_t last_row() const { return last_row_; }
    bool in_order() const { return in_order_; }

    bool ends_as_worksheet() const {
        std::string_view tail(tail_, tail_length_);
        while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' '))
            tail.remove_suffix(1);
        static constexpr std::string_view closing = "</worksheet>";
        return tail.size() >= closing.size() && tail.substr(tail.size() - closing.size()) == closing;
    }

private:
    void scan_numbers(char* p, char* end) {
        static constexpr std::string_view tag = "<v>";
        while (true) {
            char* hit = find_tag(p, end, tag, 1);
            if (!hit) {
                p = std::max(p, end - (tag.size() - 1));
                break;
            }
            char* digits = static_cast<char*>(hit) + tag.size();
            const auto left = static_cast<std::size_t>(end - digits);
            char* close = static_cast<char*>(std::memchr(digits, '<', std::min<std::size_t>(left, history - tag.size())));
            if (!close) {
                if (static_cast<std::size_t>(end - static_cast<char*>(hit)) < history) {
                    p = static_cast<char*>(hit);  // the number goes on in the next chunk
                    break;
                }
                numbers_->too_long();
            }
            numbers_->take(std::string_view(digits, static_cast<std::size_t>(close - digits)));
            p = close;
        }
        unscanned_numbers_ = static_cast<std::size_t>(end - p);
    }

    number_cursor* numbers_;
    std::size_t unscanned_numbers_ = 0;
    char tail_[history] = {};
    std::size_t tail_length_ = 0;
    std::size_t unscanned_ = 0;
    std::uint64_t rows_ = 0;
    std::uint64_t first_row_ = 0;
    std::uint64_t last_row_ = 0;
    bool in_order_ = true;
};

class member_inflater {
public:
    member_inflater() : input_(input_chunk), output_(history + output_chunk) {}

    // Inflates `m`, checking its size and checksum; each inflated chunk goes to `scanner` when
    // given, and `on_chunk` runs after each chunk.
    template <typename OnChunk>
    void check(const file_reader& file, const zip_directory& directory, const zip_member& m, row_scanner* scanner,
               OnChunk on_chunk) {
        unsigned char header[30];
        file.read(m.header_offset, sizeof header, header);
        if (little_endian(header, 4) != local_header_signature) damaged("the member '" + m.name + "' is missing");
        std::uint64_t data_offset = m.header_offset + 30 + little_endian(header + 26, 2) + little_endian(header + 28, 2);
        if (data_offset > directory.offset || m.packed_size > directory.offset - data_offset)
            damaged("the member '" + m.name + "' runs into the zip directory");
        if (m.method != Z_DEFLATED) damaged("the member '" + m.name + "' is not deflated");

        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw export_error("cannot check the workbook: not enough memory");
        struct stream_end {
            z_stream& z;
            ~stream_end() { inflateEnd(&z); }
        } end_stream{z};

        std::uint64_t left = m.packed_size;
        std::uint64_t offset = data_offset;
        std::uint64_t produced_total = 0;
        uLong crc = crc32(0, Z_NULL, 0);
        int status = Z_OK;
        while (status != Z_STREAM_END) {
            if (z.avail_in == 0) {
                if (left == 0) break;
                const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, input_.size()));
                file.read(offset, n, input_.data());
                offset += n;
                left -= n;
                z.next_in = input_.data();
                z.avail_in = static_cast<uInt>(n);
            }
            char* out = output_.data() + history;
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = static_cast<uInt>(output_chunk);
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && !(status == Z_BUF_ERROR && z.avail_in == 0))
                damaged("the member '" + m.name + "' does not inflate (" + (z.msg ? z.msg : "zlib error") + ")");
            const std::size_t produced = output_chunk - z.avail_out;
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(out), produced);
            produced_total += produced;
            if (produced_total > m.size) damaged("the member '" + m.name + "' is longer than recorded");
            if (scanner) scanner->feed(out, produced);
            on_chunk();
        }
        if (status != Z_STREAM_END) damaged("the member '" + m.name + "' is cut off");
        if (left != 0 || z.avail_in != 0) damaged("the member '" + m.name + "' has data after its end");
        if (produced_total != m.size)
            damaged("the member '" + m.name + "' holds " + with_thousands(produced_total) + " bytes instead of " +
                    with_thousands(m.size));
        if (crc != m.crc) damaged("the member '" + m.name + "' fails its checksum");
    }

private:
    std::vector<unsigned char> input_;
    std::vector<char> output_;
};

// Where the data of member `m` begins in the file.
std::uint64_t member_data_offset(const file_reader& file, const zip_directory& directory, const zip_member& m) {
    unsigned char header[30];
    file.read(m.header_offset, sizeof header, header);
    if (little_endian(header, 4) != local_header_signature) damaged("the member '" + m.name + "' is missing");
    const std::uint64_t data_offset =
        m.header_offset + 30 + little_endian(header + 26, 2) + little_endian(header + 28, 2);
    if (data_offset > directory.offset || m.packed_size > directory.offset - data_offset)
        damaged("the member '" + m.name + "' runs into the zip directory");
    if (m.method != Z_DEFLATED) damaged("the member '" + m.name + "' is not deflated");
    return data_offset;
}

// What checking one piece of a worksheet member found.
struct piece_result {
    std::uint32_t crc = 0;
    std::uint64_t rows = 0;
    std::uint64_t first_row = 0;
    std::uint64_t last_row = 0;
    bool in_order = true;
    bool ends_as_worksheet = false;
    std::exception_ptr error;
};

// Inflates and scans the pieces of one worksheet member on every core. Each piece is a
// deflate stream of its own once the two bytes of an empty final block follow it, so it inflates
// without the pieces before it; whether the pieces together are the member's one stream is
// checked too: they must follow each other without a gap from the member's first byte, each
// ending on the four bytes of an empty stored block (so the next begins on a byte, where a
// reader of the whole stream looks for it), the member ending with the final block, and their
// sizes and CRC-32s adding up to the member's.
class piece_checker {
public:
    piece_checker(const file_reader& file, const zip_directory& directory, const zip_member& member,
                  const expected_sheet& sheet, const std::vector<piece_span>& pieces)
        : file_(file), member_(member), sheet_(sheet), pieces_(pieces), results_(pieces.size()) {
        data_offset_ = member_data_offset(file, directory, member);
        check_layout();
    }

    // Checks every piece; `on_wait` runs every few milliseconds on the calling thread meanwhile
    // with the rows checked so far, and may throw (a cancel) to stop the work.
    template <typename OnWait>
    void run(OnWait on_wait) {
        const unsigned threads =
            static_cast<unsigned>(std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), results_.size()));
        std::vector<std::thread> workers;
        struct joiner {
            piece_checker& checker;
            std::vector<std::thread>& workers;
            ~joiner() {
                checker.stop_ = true;
                for (std::thread& t : workers) t.join();
            }
        } join_all{*this, workers};
        for (unsigned t = 0; t < threads; ++t) workers.emplace_back([this] { check_pieces(); });
        std::unique_lock lock(mutex_);
        while (done_ < results_.size()) {
            const std::uint64_t rows = rows_checked_;
            lock.unlock();
            on_wait(rows);
            lock.lock();
            if (done_ < results_.size()) finished_.wait_for(lock, std::chrono::milliseconds(20));
        }
        lock.unlock();
        combine();
    }

    std::uint64_t rows() const { return rows_; }
    std::uint64_t last_row() const { return last_row_; }

private:
    void check_layout() const {
        const std::string where = "the sheet \"" + sheet_.name + "\"";
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        std::size_t data_row = 0;
        for (const piece_span& piece : pieces_) {
            if (piece.packed_offset != offset || (piece.packed_size == 0) != (piece.size == 0) ||
                piece.first_data_row != data_row)
                damaged(where + " is not stored in the pieces it was written in");
            offset += piece.packed_size;
            size += piece.size;
            data_row += piece.data_rows;
        }
        if (data_row != sheet_.data_rows || size != member_.size || offset + deflate_end_bytes != member_.packed_size)
            damaged(where + " is not stored in the pieces it was written in");
        unsigned char end[deflate_end_bytes];
        file_.read(data_offset_ + offset, sizeof end, end);
        if (end[0] != 0x03 || end[1] != 0x00) damaged("the member '" + member_.name + "' does not end its stream");
    }

    void check_pieces() {
        std::vector<unsigned char> packed;
        std::vector<char> xml;
        libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
        struct release {
            libdeflate_decompressor* d;
            ~release() { libdeflate_free_decompressor(d); }
        } release_inflater{inflater};
        for (;;) {
            const std::size_t i = next_.fetch_add(1);
            if (i >= results_.size() || stop_) return;
            piece_result result;
            try {
                if (!inflater) throw std::bad_alloc();
                check_piece(i, inflater, packed, xml, result);
            } catch (...) {
                result.error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                results_[i] = std::move(result);
                rows_checked_ += pieces_[i].data_rows;
                ++done_;
            }
            finished_.notify_all();
        }
    }

    void check_piece(std::size_t i, libdeflate_decompressor* inflater, std::vector<unsigned char>& packed,
                     std::vector<char>& xml, piece_result& result) const {
        const piece_span& piece = pieces_[i];
        if (piece.packed_size == 0) return;
        const std::string where = "the sheet \"" + sheet_.name + "\"";
        // The piece, then the final block that makes it a whole stream.
        packed.resize(static_cast<std::size_t>(piece.packed_size) + deflate_end_bytes);
        file_.read(data_offset_ + piece.packed_offset, static_cast<std::size_t>(piece.packed_size), packed.data());
        if (piece.packed_size < 5 || std::memcmp(&packed[piece.packed_size - 4], "\x00\x00\xff\xff", 4) != 0)
            damaged(where + " has a piece that does not end on a byte");
        packed[piece.packed_size] = 0x03;
        packed[piece.packed_size + 1] = 0x00;
        xml.resize(history + static_cast<std::size_t>(piece.size));
        std::size_t used = 0;
        std::size_t produced = 0;
        const libdeflate_result status = libdeflate_deflate_decompress_ex(
            inflater, packed.data(), packed.size(), xml.data() + history, static_cast<std::size_t>(piece.size), &used,
            &produced);
        if (status != LIBDEFLATE_SUCCESS || used != packed.size() || produced != piece.size)
            damaged("the member '" + member_.name + "' does not inflate");
        result.crc = libdeflate_crc32(0, xml.data() + history, produced);

        std::optional<number_cursor> numbers;
        if (sheet_.table) numbers.emplace(sheet_, piece.first_data_row, piece.data_rows);
        row_scanner scanner(numbers ? &*numbers : nullptr);
        scanner.feed(xml.data() + history, produced);
        if (numbers) numbers->finish();
        result.rows = scanner.rows();
        result.first_row = scanner.first_row();
        result.last_row = scanner.last_row();
        result.in_order = scanner.in_order();
        result.ends_as_worksheet = scanner.ends_as_worksheet();
        // A piece of data rows holds those rows only (sheet rows 2 on); the first piece may hold
        // the header row.
        const std::uint64_t lowest = piece.data_rows == 0 ? 1 : piece.first_data_row + 2;
        const std::uint64_t highest = piece.first_data_row + piece.data_rows + 1;
        if (result.rows > 0 && (result.first_row < lowest || result.last_row > highest || (i > 0 && piece.data_rows == 0)))
            damaged(where + " has rows out of order");
    }

    // The pieces' findings in order: the first failure in order is the one reported, whatever
    // thread found it.
    void combine() {
        const std::string where = "the sheet \"" + sheet_.name + "\"";
        std::uint32_t crc = 0;
        for (std::size_t i = 0; i < results_.size(); ++i) {
            const piece_result& r = results_[i];
            if (r.error) std::rethrow_exception(r.error);
            crc = i == 0 ? r.crc : joined_crc(crc, r.crc, pieces_[i].size);
            if (!r.in_order || (r.rows > 0 && rows_ > 0 && r.first_row <= last_row_))
                damaged(where + " has rows out of order");
            if (r.rows > 0) {
                rows_ += r.rows;
                last_row_ = r.last_row;
            }
        }
        if (crc != member_.crc) damaged("the member '" + member_.name + "' fails its checksum");
        if (!results_.back().ends_as_worksheet)
            damaged(where + " is cut off after " + with_thousands(rows_) + " rows");
    }

    static constexpr std::size_t deflate_end_bytes = 2;

    const file_reader& file_;
    const zip_member& member_;
    const expected_sheet& sheet_;
    const std::vector<piece_span>& pieces_;
    std::uint64_t data_offset_ = 0;
    std::vector<piece_result> results_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    std::size_t done_ = 0;
    std::uint64_t rows_checked_ = 0;
    std::uint64_t rows_ = 0;
    std::uint64_t last_row_ = 0;
};

std::uint64_t total_rows_of(const std::vector<expected_sheet>& sheets) {
    std::uint64_t total = 0;
    for (const expected_sheet& sheet : sheets) total += sheet.rows;
    return total;
}

void check_file(const file_reader& file, const std::vector<expected_sheet>& sheets,
                const std::vector<std::vector<piece_span>>& pieces_of, work_progress* progress) {
    const std::uint64_t total_rows = total_rows_of(sheets);
    const zip_directory directory = read_directory(file);
    std::map<std::string, const zip_member*> by_name;
    for (const zip_member& m : directory.members)
        if (!by_name.emplace(m.name, &m).second) damaged("the member '" + m.name + "' appears twice");
    for (const char* part : {"[Content_Types].xml", "xl/workbook.xml"})
        if (!by_name.count(part)) damaged(std::string("the part '") + part + "' is missing");

    member_inflater inflater;
    std::uint64_t rows_before = 0;
    std::vector<bool> is_sheet(directory.members.size(), false);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const expected_sheet& sheet = sheets[i];
        const std::string part = "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml";
        auto found = by_name.find(part);
        if (found == by_name.end()) damaged("the sheet \"" + sheet.name + "\" is missing (no " + part + ")");
        is_sheet[static_cast<std::size_t>(found->second - directory.members.data())] = true;
        const std::string where = "the sheet \"" + sheet.name + "\"";

        if (i < pieces_of.size() && !pieces_of[i].empty()) {
            piece_checker pieces(file, directory, *found->second, sheet, pieces_of[i]);
            pieces.run([&](std::uint64_t rows) {
                set_done(progress, rows_before + std::min(rows, sheet.rows));
                check_cancelled(progress);
            });
            if (pieces.rows() != sheet.rows || pieces.last_row() != sheet.last_row)
                damaged(where + " has " + with_thousands(pieces.rows()) + " rows ending at row " +
                        with_thousands(pieces.last_row()) + " instead of " + with_thousands(sheet.rows) +
                        " ending at row " + with_thousands(sheet.last_row));
            rows_before += sheet.rows;
            continue;
        }

        std::optional<number_cursor> numbers;
        if (sheet.table) numbers.emplace(sheet);
        row_scanner scanner(numbers ? &*numbers : nullptr);
        inflater.check(file, directory, *found->second, &scanner, [&] {
            set_done(progress, rows_before + std::min(scanner.rows(), sheet.rows));
            check_cancelled(progress);
        });
        if (!scanner.ends_as_worksheet()) damaged(where + " is cut off after " + with_thousands(scanner.rows()) + " rows");
        if (!scanner.in_order()) damaged(where + " has rows out of order");
        if (scanner.rows() != sheet.rows || scanner.last_row() != sheet.last_row)
            damaged(where + " has " + with_thousands(scanner.rows()) + " rows ending at row " +
                    with_thousands(scanner.last_row()) + " instead of " + with_thousands(sheet.rows) +
                    " ending at row " + with_thousands(sheet.last_row));
        if (numbers) numbers->finish();
        rows_before += sheet.rows;
    }
    for (std::size_t i = 0; i < directory.members.size(); ++i)
        if (!is_sheet[i]) inflater.check(file, directory, directory.members[i], nullptr, [] {});
    set_done(progress, total_rows);
}

}  // namespace

void check_workbook(const std::string& path, const std::vector<expected_sheet>& sheets, work_progress* progress) {
    begin_stage(progress, "Checking the workbook", total_rows_of(sheets));
    check_file(file_reader(path), sheets, {}, progress);
}

void check_workbook(int fd, const std::vector<expected_sheet>& sheets, work_progress* progress) {
    begin_stage(progress, "Checking the workbook", total_rows_of(sheets));
    check_file(file_reader(fd), sheets, {}, progress);
}

void check_workbook(int fd, const std::vector<expected_sheet>& sheets,
                    const std::vector<std::vector<piece_span>>& pieces, work_progress* progress) {
    begin_stage(progress, "Checking the workbook", total_rows_of(sheets));
    check_file(file_reader(fd), sheets, pieces, progress);
}

}  // namespace vantoro
