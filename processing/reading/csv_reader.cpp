// The report reader: one buffer for the whole file, validated once, split into column-major
// cells that are slices of that buffer. Quoted fields are unescaped in place (unescaping only
// ever shrinks a field), so no cell owns a string of its own.
#include "processing/reading/csv_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "processing/reading/open_report_file.h"
#include "processing/reading/report_text_check.h"
#include "processing/unicode_text.h"
#include "processing/work_progress.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantoro {

namespace {

// Cells are 32-bit offsets into the file buffer and the largest offset marks a missing cell, so
// a report must stay below 4 GB; larger files are refused before anything is allocated.
constexpr std::uint64_t max_report_bytes = std::numeric_limits<std::uint32_t>::max() - 1;

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// The cells a table may hold beyond one per byte of its file: 16 Mi cells (128 MB of cells).
constexpr std::size_t max_padding_cells = std::size_t{1} << 24;

// Reading and validation go in steps of this many bytes, records are split in steps of this
// many rows: between steps the progress is updated and a stop request honoured (a step takes a
// few milliseconds, and the checks cost nothing measurable).
constexpr std::size_t bytes_per_step = std::size_t{4} << 20;
constexpr std::size_t rows_per_step = std::size_t{1} << 16;

std::string quoted_path(const std::string& path) { return "'" + path + "'"; }

class file_descriptor {
public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void fail_to_read(const std::string& path, int error) {
    throw processing_error("Cannot read the file " + quoted_path(path) + ": " + std::strerror(error) +
                           ".");
}

void check_size(const std::string& path, std::uint64_t size) {
    if (size > max_report_bytes)
        throw processing_error("The file " + quoted_path(path) +
                               " is larger than 4 GB; reports that large cannot be read.");
}

// The whole file in one store, read straight into a buffer of its size. Only regular files are
// opened (see open_report_file): a pipe or a device would hang the load or never end.
std::shared_ptr<text_store> read_whole_file(const std::string& path, work_progress* progress) {
    file_descriptor fd(open_report_file(path));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail_to_read(path, errno);

    auto size = static_cast<std::uint64_t>(info.st_size);
    check_size(path, size);
    // Binary data and UTF-16 text are refused from the first bytes, before anything of the
    // file's size is allocated or read.
    char start[text_check_bytes];
    const ssize_t start_size = ::pread(fd.get(), start, sizeof start, 0);
    if (start_size < 0) fail_to_read(path, errno);
    check_report_start(path, std::string_view(start, static_cast<std::size_t>(start_size)),
                       static_cast<std::size_t>(start_size) < sizeof start || size == sizeof start);

    begin_stage(progress, "Reading", size);
    auto store = text_store::allocate(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    while (filled < size) {
        set_done(progress, filled);
        check_cancelled(progress);
        const std::size_t step = std::min<std::size_t>(size - filled, bytes_per_step);
        ssize_t got = ::read(fd.get(), store->mutable_data() + filled, step);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail_to_read(path, errno);
        }
        if (got == 0) break;  // the file shrank while we read it; keep what is there
        filled += static_cast<std::size_t>(got);
    }
    store->truncate(filled);
    return store;
}

// Validates the text in steps. A step that ends inside a character reports an invalid byte in
// its last three bytes; the next step then starts at that character, so the first invalid byte
// found is the one a single pass would find.
void check_utf8(const std::string& path, std::string_view text, const work_progress* progress) {
    for (std::size_t begin = 0; begin < text.size();) {
        check_cancelled(progress);
        const std::size_t end = std::min(text.size(), begin + bytes_per_step);
        const std::size_t bad = find_invalid_utf8(text.substr(begin, end - begin));
        if (bad == std::string_view::npos) {
            begin = end;
        } else if (end < text.size() && begin + bad + 4 > end) {
            begin += bad;
        } else {
            throw processing_error(not_utf8_message(path, text, begin + bad));
        }
    }
}

// An upper bound on the number of records: one per LF, one per CR not followed by LF, and one
// for a last record without a line end.
std::size_t count_records_bound(std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t line_feeds = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Byte-wise match counters, summed every 255 blocks before they can overflow.
    const __m128i lf = _mm_set1_epi8('\n');
    while (i + 16 <= n) {
        __m128i counts = _mm_setzero_si128();
        for (int blocks = 0; blocks < 255 && i + 16 <= n; ++blocks, i += 16) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(block, lf));
        }
        __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
        line_feeds += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                      static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < n; ++i) line_feeds += p[i] == '\n';
    std::size_t lone_returns = 0;
    for (const char* cr = static_cast<const char*>(std::memchr(p, '\r', n)); cr != nullptr;
         cr = static_cast<const char*>(std::memchr(cr + 1, '\r', static_cast<std::size_t>(p + n - cr - 1)))) {
        if (cr + 1 == p + n || cr[1] != '\n') ++lone_returns;
    }
    return line_feeds + lone_returns + 1;
}

// Large column arrays are written once, right after allocation; huge pages make that first
// touch several times cheaper on our machines.
void advise_huge_pages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
    auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge_page - 1) & ~(huge_page - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge_page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// An empty cell array with room for `rows` cells, filled later by appending (no pass that
// writes default cells first).
std::vector<text_cell> make_cell_array(std::size_t rows) {
    std::vector<text_cell> cells;
    cells.reserve(rows);
    advise_huge_pages(cells.data(), rows * sizeof(text_cell));
    return cells;
}

// A delimiter as the bytes of its UTF-8 form.
struct utf8_delimiter {
    explicit utf8_delimiter(char32_t c) {
        std::string written;
        append_utf8(written, c);
        size = written.size();
        std::memcpy(bytes, written.data(), size);
    }
    char bytes[4] = {};
    std::size_t size = 0;
};

// Splits records and fields of one buffer, unescaping quoted fields in place. `multi_byte`
// tells whether the delimiter takes more than one byte in UTF-8; the scans then stop at its
// first byte and compare the rest, while a one-byte delimiter keeps the plain byte scan.
template <bool multi_byte>
class record_splitter {
public:
    record_splitter(const std::string& path, char* data, std::size_t begin, std::size_t end,
                    const utf8_delimiter& delimiter)
        : path_(path), data_(data), pos_(begin), end_(end), delimiter_(delimiter.bytes[0]),
          delimiter_bytes_(delimiter) {
        field_end_[static_cast<unsigned char>('\n')] = true;
        field_end_[static_cast<unsigned char>('\r')] = true;
        field_end_[static_cast<unsigned char>(delimiter_)] = true;
    }

    // Skips blank records: a record with no characters at all is skipped wherever it appears,
    // before the header or between rows. A record holding only blanks or delimiters is a row.
    // Returns false at the end of the buffer.
    bool skip_blank_lines() {
        while (pos_ < end_) {
            char c = data_[pos_];
            if (c == '\n') {
                ++pos_;
            } else if (c == '\r') {
                pos_ += (pos_ + 1 < end_ && data_[pos_ + 1] == '\n') ? 2 : 1;
            } else {
                return true;
            }
            ++line_;
        }
        return false;
    }

    // Reads one field at the current position and returns its cell; `at_record_end` tells
    // whether the record ended after it (the line end, if any, is consumed).
    text_cell next_field(bool& at_record_end) {
        text_cell cell = (pos_ < end_ && data_[pos_] == '"') ? quoted_field() : plain_field();
        at_record_end = true;
        if (pos_ >= end_) return cell;
        char c = data_[pos_];
        if (c == delimiter_) {
            pos_ += multi_byte ? delimiter_bytes_.size : 1;
            at_record_end = false;
            return cell;
        }
        pos_ += (c == '\r' && pos_ + 1 < end_ && data_[pos_ + 1] == '\n') ? 2 : 1;
        ++line_;
        return cell;
    }

    // The line on which the next record starts.
    std::size_t line() const { return line_; }
    std::size_t position() const { return pos_; }

private:
    static text_cell slice(std::size_t begin, std::size_t end) {
        if (end == begin) return text_cell::missing();
        return {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end - begin)};
    }

    text_cell plain_field() {
        std::size_t begin = pos_;
        skip_to_field_end();
        return slice(begin, pos_);
    }

    // Whether the bytes at `pos` (where the delimiter's first byte stands) complete it.
    bool rest_of_delimiter_at(std::size_t pos) const {
        return end_ - pos >= delimiter_bytes_.size &&
               std::memcmp(data_ + pos + 1, delimiter_bytes_.bytes + 1, delimiter_bytes_.size - 1) == 0;
    }

    // Advances to the next delimiter or line end (or the end of the buffer). A multi-byte
    // delimiter's first byte also starts other characters; the scan goes on past those.
    void skip_to_field_end() {
        if constexpr (multi_byte) {
            for (;;) {
                scan_to_field_end_byte();
                if (pos_ >= end_ || data_[pos_] != delimiter_ || rest_of_delimiter_at(pos_)) return;
                ++pos_;
            }
        } else {
            scan_to_field_end_byte();
        }
    }

    // Advances to the next line end or first byte of the delimiter (or the end of the buffer).
    void scan_to_field_end_byte() {
#if defined(__SSE2__)
        const __m128i delimiter = _mm_set1_epi8(delimiter_);
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        while (pos_ + 16 <= end_) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + pos_));
            __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, delimiter),
                                        _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr)));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
            if (mask != 0) {
                pos_ += static_cast<std::size_t>(__builtin_ctz(mask));
                return;
            }
            pos_ += 16;
        }
#endif
        while (pos_ < end_ && !field_end_[static_cast<unsigned char>(data_[pos_])]) ++pos_;
    }

    // A field that opens with a quote: up to the closing quote, "" is one quote, and the
    // delimiter and line breaks are text. Text after the closing quote (as in "ab"c) is kept
    // and appended, as common CSV readers do, rather than failing the load.
    text_cell quoted_field() {
        const std::size_t opened_line = line_;
        ++pos_;
        const std::size_t begin = pos_;
        std::size_t out = pos_;
        for (;;) {
            auto quote = static_cast<char*>(std::memchr(data_ + pos_, '"', end_ - pos_));
            if (quote == nullptr)
                throw processing_error("The file " + quoted_path(path_) +
                                       " ends inside a quoted field that opens on line " +
                                       std::to_string(opened_line) + ".");
            std::size_t stop = static_cast<std::size_t>(quote - data_);
            count_line_breaks(pos_, stop);
            if (out != pos_) std::memmove(data_ + out, data_ + pos_, stop - pos_);
            out += stop - pos_;
            pos_ = stop + 1;
            if (pos_ < end_ && data_[pos_] == '"') {
                data_[out++] = '"';
                ++pos_;
                continue;
            }
            break;
        }
        const std::size_t rest = pos_;
        skip_to_field_end();
        if (pos_ != rest) std::memmove(data_ + out, data_ + rest, pos_ - rest);
        out += pos_ - rest;
        return slice(begin, out);
    }

    void count_line_breaks(std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (data_[i] == '\n')
                ++line_;
            else if (data_[i] == '\r' && !(i + 1 < end_ && data_[i + 1] == '\n'))
                ++line_;
        }
    }

    const std::string& path_;
    char* data_;
    std::size_t pos_;
    std::size_t end_;
    char delimiter_;  // the first (for a one-byte delimiter the only) byte
    utf8_delimiter delimiter_bytes_;
    std::size_t line_ = 1;
    bool field_end_[256] = {};
};

// The length of a first line "sep=X" (X the delimiter) with its line end, or 0. Spreadsheet
// programs write that line to declare the delimiter; it is not the header, so it is skipped.
std::size_t separator_line_length(std::string_view text, char32_t delimiter) {
    std::string declaration = "sep=";
    append_utf8(declaration, delimiter);
    if (text.substr(0, declaration.size()) != declaration) return 0;
    std::string_view rest = text.substr(declaration.size());
    if (rest.substr(0, 2) == "\r\n") return declaration.size() + 2;
    if (!rest.empty() && (rest[0] == '\n' || rest[0] == '\r')) return declaration.size() + 1;
    return 0;
}

// Column names from the header's cells. An empty name becomes "Unnamed: N" (N counts columns
// from 0, as data-frame tools do), and a name that is already taken gets the first free numeric
// suffix ("Region", "Region.1", "Region.2"), so every column can be told apart.
std::vector<std::string> column_names(std::string_view text, const std::vector<text_cell>& header) {
    std::vector<std::string> names;
    names.reserve(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        const text_cell& c = header[i];
        names.push_back(c.is_missing() ? "Unnamed: " + std::to_string(i)
                                       : std::string(text.substr(c.offset, c.length)));
    }
    std::unordered_set<std::string> taken(names.begin(), names.end());
    std::unordered_set<std::string> used;
    // The next suffix to try per repeated name, so a header of one name written 100,000 times
    // takes linear time instead of retrying every suffix from 1 for every repeat.
    std::unordered_map<std::string, std::size_t> next_suffix;
    for (auto& name : names) {
        if (used.insert(name).second) continue;
        std::size_t& k = next_suffix.try_emplace(name, 1).first->second;
        for (;; ++k) {
            std::string candidate = name + "." + std::to_string(k);
            if (taken.count(candidate) != 0 || used.count(candidate) != 0) continue;
            name = candidate;
            used.insert(name);
            ++k;
            break;
        }
    }
    return names;
}

// The table of the records `splitter` yields from the text of `store`; the splitter stands at
// the header record.
template <typename splitter_type>
report_table split_records(const std::string& file_path, std::shared_ptr<text_store> store,
                           splitter_type& splitter, work_progress* progress) {
    const std::string_view text = store->view();
    std::vector<text_cell> header;
    for (bool record_end = false; !record_end;) header.push_back(splitter.next_field(record_end));
    const std::size_t column_count = header.size();

    // Short records are padded to the header's width, so a small file with a wide header and
    // many short lines could ask for far more cells than it has bytes (a 700 KB file with a
    // 100,000-column header and 20,000 one-field lines would need 16 GB). A table may hold
    // about one cell per byte of the file plus a fixed allowance; beyond that the load fails
    // with a message instead of exhausting memory.
    const std::size_t max_cells = text.size() + max_padding_cells;
    const std::size_t max_rows = max_cells / std::max<std::size_t>(column_count, 1);
    const std::size_t row_bound =
        std::min(count_records_bound(text.substr(splitter.position())), max_rows);
    std::vector<std::vector<text_cell>> cells;
    cells.reserve(column_count);
    for (std::size_t c = 0; c < column_count; ++c) cells.push_back(make_cell_array(row_bound));

    begin_stage(progress, "Splitting", text.size());
    std::size_t rows = 0;
    while (splitter.skip_blank_lines()) {
        if (rows % rows_per_step == 0) {
            set_done(progress, splitter.position());
            check_cancelled(progress);
        }
        const std::size_t line = splitter.line();
        if (rows == max_rows)
            throw processing_error("The file " + quoted_path(file_path) +
                                   " is too large to load: its header has " +
                                   std::to_string(column_count) + " columns, and filling its " +
                                   "short records up to that width would take more memory than a " +
                                   "report may use (at line " + std::to_string(line) + ").");
        std::size_t field = 0;
        for (bool record_end = false; !record_end; ++field) {
            text_cell cell = splitter.next_field(record_end);
            if (field < column_count) {
                cells[field].push_back(cell);
                continue;
            }
            // A record longer than the header fails the load: its extra values would have no
            // column. Extra fields that are all empty (a trailing delimiter) lose nothing and
            // are ignored.
            if (!cell.is_missing())
                throw processing_error("Line " + std::to_string(line) + " of the file " +
                                       quoted_path(file_path) + " has more fields than its header (" +
                                       std::to_string(column_count) + ").");
        }
        // A record shorter than the header is padded: its remaining cells are missing.
        for (; field < column_count; ++field) cells[field].push_back(text_cell::missing());
        ++rows;
    }

    set_done(progress, text.size());
    report_table table;
    std::vector<std::string> names = column_names(text, header);
    for (std::size_t c = 0; c < column_count; ++c) {
        table.add_column(std::move(names[c]), column::text(store, std::move(cells[c])));
    }
    table.set_row_count(rows);
    return table;
}

// The table of the records `splitter` yields from the text of `store`. Every failure while
// splitting may come from the wrong delimiter and carries it; an empty file does not.
template <typename splitter_type>
report_table split_table(const std::string& file_path, std::shared_ptr<text_store> store, splitter_type& splitter,
                         char32_t delimiter, work_progress* progress) {
    if (!splitter.skip_blank_lines())
        throw processing_error("The file " + quoted_path(file_path) +
                               " is empty: it has no header line.");
    try {
        return split_records(file_path, std::move(store), splitter, progress);
    } catch (processing_error& e) {
        e.split_delimiter = delimiter;
        throw;
    }
}

}  // namespace

report_table read_report(const std::string& file_path, char32_t delimiter, work_progress* progress) {
    std::shared_ptr<text_store> store = read_whole_file(file_path, progress);
    const std::string_view text = store->view();
    set_done(progress, text.size());
    check_utf8(file_path, text, progress);
    std::size_t begin = text.substr(0, utf8_bom.size()) == utf8_bom ? utf8_bom.size() : 0;
    begin += separator_line_length(text.substr(begin), delimiter);
    const utf8_delimiter written(delimiter);
    if (written.size == 1) {
        record_splitter<false> splitter(file_path, store->mutable_data(), begin, text.size(), written);
        return split_table(file_path, std::move(store), splitter, delimiter, progress);
    }
    record_splitter<true> splitter(file_path, store->mutable_data(), begin, text.size(), written);
    return split_table(file_path, std::move(store), splitter, delimiter, progress);
}

}  // namespace vantoro
