// The report reader: one buffer for the whole file, validated once, split into column-major
// cells that are slices of that buffer. Quoted fields are unescaped in place (unescaping only
// ever shrinks a field), so no cell owns a string of its own.
#include "processing/reading/csv_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "processing/huge_pages.h"
#include "processing/parallel_parts.h"
#include "processing/reading/delimiter_detection.h"
#include "processing/reading/file_descriptor.h"
#include "processing/reading/header_line.h"
#include "processing/reading/open_report_file.h"
#include "processing/reading/record_borders.h"
#include "processing/reading/record_splitter.h"
#include "processing/reading/report_text_check.h"
#include "processing/reading/workbook_file.h"
#include "processing/reading/workbook_report.h"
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

[[noreturn]] void fail_to_read(const std::string& path, int error) {
    throw processing_error("Cannot read the file " + quoted_path(path) + ": " + std::strerror(error) +
                           ".");
}

void check_size(const std::string& path, std::uint64_t size) {
    if (size > max_report_bytes)
        throw processing_error("The file " + quoted_path(path) +
                               " is larger than 4 GB; reports that large cannot be read.");
}

// The longest run of NUL bytes a report may hold: a stray NUL or a few inside a field are text,
// thousands in a row are a hole in a damaged or sparse file.
constexpr std::size_t max_nul_run = 4096;

// The start of the first run of more than max_nul_run NUL bytes in `text` that reaches past
// `from` (the bytes before `from` were looked at with the previous step; a run may span steps), or
// npos. Bytes before `floor` are not looked at (another thread may be writing them), so a run that
// starts at `floor` may have started earlier.
std::size_t find_long_nul_run(std::string_view text, std::size_t from, std::size_t floor = 0) {
    std::size_t pos = std::max(floor, from >= max_nul_run ? from - max_nul_run : 0);
    while (pos < text.size()) {
        const void* nul = std::memchr(text.data() + pos, '\0', text.size() - pos);
        if (nul == nullptr) return std::string_view::npos;
        const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
        std::size_t end = start;
        while (end < text.size() && text[end] == '\0') ++end;
        if (end - start > max_nul_run) return start;
        pos = end;
    }
    return std::string_view::npos;
}

// The refusal of a file with a run of NUL bytes from byte offset `start`, the run's first byte.
// It names the run by its start alone, never by how much of it was read, so that the message is
// the same however the file was read (in one pass or in parts on several threads).
[[noreturn]] void refuse_nul_run(const std::string& path, std::size_t start) {
    throw processing_error("The file " + quoted_path(path) + " holds more than " + std::to_string(max_nul_run) +
                           " NUL bytes in a row from byte offset " + std::to_string(start) +
                           ": it is damaged or not a text report.");
}

// Fails when `text` holds a run of more than max_nul_run NUL bytes that reaches past `from`.
void check_nul_runs(const std::string& path, std::string_view text, std::size_t from) {
    const std::size_t start = find_long_nul_run(text, from);
    if (start != std::string_view::npos) refuse_nul_run(path, start);
}

// Fails when the file was changed while it was read: its size, modification time or identity
// differ from what they were when reading began, or fewer bytes could be read than it had then.
void check_unchanged(const std::string& path, int fd, const struct stat& before, std::size_t read_bytes) {
    struct stat after {};
    struct stat by_name {};
    const bool same = ::fstat(fd, &after) == 0 && ::stat(path.c_str(), &by_name) == 0 &&
                      after.st_size == before.st_size && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                      after.st_mtim.tv_nsec == before.st_mtim.tv_nsec && by_name.st_ino == before.st_ino &&
                      by_name.st_dev == before.st_dev &&
                      read_bytes == static_cast<std::size_t>(before.st_size);
    if (!same)
        throw processing_error("The file changed while it was being read; load it again.");
}

// A file is read on several threads when each gets at least this much of it.
constexpr std::size_t min_bytes_per_read_part = std::size_t{16} << 20;

// Reads the whole file into `store` (of the file's size) on `parts` threads, each its own range
// with pread, so that copying from the page cache and faulting in the store's fresh pages run
// on every core. Returns the bytes read: fewer than the store's size when the file shrank.
std::size_t read_in_parts(const std::string& path, int fd, text_store& store, std::size_t parts,
                          work_progress* progress) {
    const std::size_t size = store.size();
    std::vector<std::size_t> got(parts, 0);
    // The lowest offset at which a part met a long run of NUL bytes: parts after it stop, since
    // the file is refused at that run or an earlier one.
    std::atomic<std::size_t> first_run{std::string_view::npos};
    shared_progress shared(progress, 0);
    run_parts(parts, [&](std::size_t part) {
        const std::size_t begin = part_begin(size, parts, part);
        const std::size_t end = part_begin(size, parts, part + 1);
        std::size_t at = begin;
        while (at < end && begin < first_run.load(std::memory_order_relaxed)) {
            const std::size_t step = std::min(end - at, bytes_per_step);
            const ssize_t n = ::pread(fd, store.mutable_data() + at, step, static_cast<off_t>(at));
            if (n < 0) {
                if (errno == EINTR) continue;
                fail_to_read(path, errno);
            }
            if (n == 0) break;  // the file shrank while we read it
            const std::size_t run =
                find_long_nul_run(std::string_view(store.data(), at + static_cast<std::size_t>(n)), at, begin);
            at += static_cast<std::size_t>(n);
            shared.add(part, static_cast<std::size_t>(n));
            if (run != std::string_view::npos) {
                std::size_t seen = first_run.load(std::memory_order_relaxed);
                while (run < seen && !first_run.compare_exchange_weak(seen, run, std::memory_order_relaxed)) {
                }
                break;
            }
        }
        got[part] = at - begin;
    });
    const std::size_t found = first_run.load();
    if (found != std::string_view::npos) {
        // Every part before the one that met the run was read whole, so the bytes before the run
        // are in the store: the run's first byte is found there, as one pass over the file finds
        // it, and an earlier run (across a border) is the one refused.
        const char* data = store.data();
        std::size_t start = found;
        while (start > 0 && data[start - 1] == '\0') --start;
        const std::size_t earlier = find_long_nul_run(std::string_view(data, start), 0);
        refuse_nul_run(path, earlier != std::string_view::npos ? earlier : start);
    }
    std::size_t filled = 0;
    for (std::size_t n : got) filled += n;
    // A run of NUL bytes across the border of two parts was seen by neither part whole.
    if (filled != size) return filled;
    const char* data = store.data();
    for (std::size_t part = 1; part < parts; ++part) {
        std::size_t first = part_begin(size, parts, part), last = first;
        while (first > 0 && data[first - 1] == '\0') --first;
        while (last < size && data[last] == '\0') ++last;
        if (last - first > max_nul_run) refuse_nul_run(path, first);
    }
    return filled;
}

// A size in gigabytes (of 2^30 bytes) with one decimal, rounded up: "4.2".
std::string gigabytes(std::uint64_t bytes) {
    const std::uint64_t tenths = (bytes * 10 + (std::uint64_t{1} << 30) - 1) >> 30;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

[[noreturn]] void refuse_decoded_size(const std::string& path, std::uint64_t decoded) {
    throw processing_error("The file " + quoted_path(path) + " is larger than 4 GB once decoded (about " +
                           gigabytes(decoded) + " GB as UTF-8); reports that large cannot be read.");
}

// Refuses a single-byte file that would be larger than a report may be once decoded (a byte
// above 0x7F takes two or three bytes in UTF-8), before any memory of its size is taken: the file
// is read through a small buffer, which takes a fraction of the time of reading it into memory.
// A file of a third of the limit or less cannot grow beyond it and is not looked at.
void check_single_byte_decoded_size(const std::string& path, int fd, std::size_t size, text_encoding encoding,
                                    work_progress* progress) {
    if (size <= max_report_bytes / 3) return;
    std::vector<char> buffer(bytes_per_step);
    std::uint64_t decoded = 0;
    for (std::size_t at = 0; at < size;) {
        check_cancelled(progress);
        const ssize_t n = ::pread(fd, buffer.data(), std::min(buffer.size(), size - at), static_cast<off_t>(at));
        if (n < 0) {
            if (errno == EINTR) continue;
            fail_to_read(path, errno);
        }
        if (n == 0) break;
        decoded += single_byte_decoded_size(std::string_view(buffer.data(), static_cast<std::size_t>(n)), encoding);
        at += static_cast<std::size_t>(n);
    }
    if (decoded > max_report_bytes) refuse_decoded_size(path, decoded);
}

// The file (or its first `max_bytes`) in one store, read straight into a buffer of its size.
// Only regular files are opened (see open_report_file): a pipe or a device would hang the load or
// never end. Binary data is refused from the first bytes, before anything of the file's size is
// allocated or read; those bytes also decide the encoding when `encoding` is empty.
std::shared_ptr<text_store> read_whole_file(const std::string& path, std::optional<text_encoding>& encoding,
                                            std::size_t max_bytes, std::size_t threads, bool& whole,
                                            work_progress* progress) {
    file_descriptor fd(open_report_file(path));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail_to_read(path, errno);

    auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > max_bytes) {
        size = max_bytes;
        whole = false;
    } else {
        check_size(path, size);
        whole = true;
    }
    char start[text_check_bytes];
    const ssize_t start_size = ::pread(fd.get(), start, sizeof start, 0);
    if (start_size < 0) fail_to_read(path, errno);
    const std::string_view start_bytes(start, static_cast<std::size_t>(start_size));
    const bool start_is_whole = static_cast<std::size_t>(start_size) < sizeof start || info.st_size == sizeof start;
    const bool detected = !encoding;
    if (!encoding) encoding = detect_encoding(start_bytes, start_is_whole);
    // Only a chosen UTF-8 must be valid from the first byte: a detected one may hold stray bytes,
    // which report_text() reads as Windows-1252.
    check_report_start(path, start_bytes, start_is_whole,
                       detected && *encoding == text_encoding::utf8 ? text_encoding::windows_1252 : *encoding);
    if (whole && (*encoding == text_encoding::windows_1252 || *encoding == text_encoding::iso_8859_15))
        check_single_byte_decoded_size(path, fd.get(), static_cast<std::size_t>(size), *encoding, progress);

    begin_stage(progress, "Reading", size);
    auto store = text_store::allocate(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    const std::size_t parts = whole ? part_count(static_cast<std::size_t>(size), min_bytes_per_read_part, threads) : 1;
    if (parts > 1) {
        filled = read_in_parts(path, fd.get(), *store, parts, progress);
        check_unchanged(path, fd.get(), info, filled);
        return store;
    }
    while (filled < size) {
        set_done(progress, filled);
        check_cancelled(progress);
        const std::size_t step = std::min<std::size_t>(size - filled, bytes_per_step);
        ssize_t got = ::read(fd.get(), store->mutable_data() + filled, step);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail_to_read(path, errno);
        }
        if (got == 0) break;  // the file shrank while we read it: found below
        // A long run of NUL bytes is a damaged or sparse file, never text: stop before reading
        // gigabytes of nothing.
        check_nul_runs(path, std::string_view(store->data(), filled + static_cast<std::size_t>(got)), filled);
        filled += static_cast<std::size_t>(got);
    }
    if (whole) check_unchanged(path, fd.get(), info, filled);
    store->truncate(filled);
    return store;
}

// Validates the text in steps. A step that ends inside a character reports an invalid byte in
// its last three bytes; the next step then starts at that character, so the first invalid byte
// found is the one a single pass would find.
// Returns the position of the first invalid byte, or npos. `whole` tells whether `text` is the
// whole file: a sequence that only the end of a file's start cuts short is not invalid.
std::size_t first_invalid_utf8_in_steps(std::string_view text, bool whole, const work_progress* progress) {
    for (std::size_t begin = 0; begin < text.size();) {
        check_cancelled(progress);
        const std::size_t end = std::min(text.size(), begin + bytes_per_step);
        const std::size_t bad = find_invalid_utf8(text.substr(begin, end - begin));
        if (bad == std::string_view::npos) {
            begin = end;
        } else if (end < text.size() && begin + bad + 4 > end) {
            begin += bad;
        } else if (!whole && begin + bad + 4 > text.size()) {
            return std::string_view::npos;
        } else {
            return begin + bad;
        }
    }
    return std::string_view::npos;
}

// The same on `threads` threads for a whole file, each validating its own range: the ranges
// start at the first byte of a character (or after three stray continuation bytes, which are
// invalid wherever the cut falls), and the lowest range's finding is the one a single pass
// makes.
std::size_t first_invalid_utf8(std::string_view text, bool whole, std::size_t threads,
                               const work_progress* progress) {
    const std::size_t parts = whole ? part_count(text.size(), std::size_t{8} << 20, threads) : 1;
    if (parts <= 1) return first_invalid_utf8_in_steps(text, whole, progress);
    std::vector<std::size_t> starts(parts + 1, text.size());
    for (std::size_t part = 0; part < parts; ++part) {
        std::size_t at = part_begin(text.size(), parts, part);
        for (int back = 0; part > 0 && back < 3 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; ++back)
            ++at;
        starts[part] = at;
    }
    std::vector<std::size_t> found(parts, std::string_view::npos);
    run_parts(parts, [&](std::size_t part) {
        const std::size_t begin = starts[part], end = std::max(begin, starts[part + 1]);
        const std::size_t bad = first_invalid_utf8_in_steps(text.substr(begin, end - begin), true, progress);
        if (bad != std::string_view::npos) found[part] = begin + bad;
    });
    for (std::size_t bad : found)
        if (bad != std::string_view::npos) return bad;
    return std::string_view::npos;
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

// An empty array with room for `rows` items, filled later by appending (no pass that writes
// default items first). Its pages are faulted in by one call: an array too small for huge pages
// (a statement of several, read on one thread) then costs no trap per page.
template <typename item>
std::vector<item> make_array(std::size_t rows) {
    std::vector<item> items;
    items.reserve(rows);
    advise_huge_pages(items.data(), rows * sizeof(item));
    populate_pages(items.data(), rows * sizeof(item), 1);
    return items;
}

text_cells make_cell_array(std::size_t rows) {
    text_cells cells;
    cells.reserve(rows);
    advise_huge_pages(cells.data(), rows * sizeof(text_cell));
    populate_pages(cells.data(), rows * sizeof(text_cell), 1);
    return cells;
}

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
// A hash of a record's bytes: its length and a few words from its start, middle and end. Its
// only use is to find records that may repeat an earlier one, which are then compared cell by
// cell, so it needs to tell most different records apart cheaply, not to see every byte: the
// records of a report differ in their period, names and amounts, which these words cover. The
// words are multiplied independently (no chain of dependent multiplications per record) and
// mixed once at the end.
std::uint32_t record_hash(const char* bytes, std::size_t size) {
    std::uint64_t words[4] = {0, 0, 0, 0};
    if (size >= 16) {
        std::memcpy(&words[0], bytes, 8);
        std::memcpy(&words[1], bytes + size / 2 - 4, 8);
        std::memcpy(&words[2], bytes + size - 16, 8);
        std::memcpy(&words[3], bytes + size - 8, 8);
    } else {
        std::memcpy(words, bytes, size);
    }
    std::uint64_t h = (words[0] * 0x9E3779B97F4A7C15ULL) ^ (words[1] * 0xC2B2AE3D27D4EB4FULL) ^
                      (words[2] * 0x165667B19E3779F9ULL) ^ (words[3] * 0xD6E8FEB86659FD93ULL) ^
                      (size * 0xFF51AFD7ED558CCDULL);
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h >> 32);
}

// The table of split cells: one column per header cell, named by column_names().
report_table make_table(const std::shared_ptr<text_store>& store, const std::vector<text_cell>& header,
                        std::vector<text_cells> cells, std::size_t rows) {
    report_table table;
    std::vector<std::string> names = column_names(store->view(), header);
    for (std::size_t c = 0; c < header.size(); ++c)
        table.add_column(std::move(names[c]), column::text(store, std::move(cells[c])));
    table.set_row_count(rows);
    return table;
}

// Splits the record at the splitter's position, handing each of its `column_count` cells to
// store(field, cell). A record shorter than the header is padded: its remaining cells are
// missing. A record longer than the header fails the load, naming `line`: its extra values would
// have no column. Extra fields that are all empty (a trailing delimiter) lose nothing and are
// ignored. Returns the number of fields the record has.
template <typename splitter_type, typename cell_store>
std::size_t split_record(const std::string& file_path, splitter_type& splitter, std::size_t column_count,
                         std::size_t line, cell_store&& store) {
    std::size_t field = 0;
    for (bool record_end = false; !record_end; ++field) {
        const text_cell cell = splitter.next_field(record_end);
        if (field < column_count) {
            store(field, cell);
            continue;
        }
        if (!cell.is_missing())
            throw processing_error("Line " + std::to_string(line) + " of the file " + quoted_path(file_path) +
                                   " has more fields than its header (" + std::to_string(column_count) + ").");
    }
    const std::size_t fields = field;
    for (; field < column_count; ++field) store(field, text_cell::missing());
    return fields;
}

// The hash of a row by its cells as read: the record_hash of the cells joined by the delimiter
// (a missing cell adds nothing), so rows whose cells are equal have equal hashes however their
// records were written: quoted or not, with a line end of either kind or none, short of fields or
// with a trailing delimiter. A record of exactly the header's fields and no quoted field is that
// text already (between its start and its line end) and is hashed where it stands; any other
// record is joined into `scratch` from its cells (`cell(c)`, for c below `column_count`).
template <typename cell_of>
std::uint32_t row_hash(std::string_view text, std::size_t record_start, std::size_t record_end, bool plain,
                       std::size_t column_count, const utf8_delimiter& delimiter, cell_of&& cell,
                       std::string& scratch) {
    if (plain) {
        std::size_t end = record_end;
        if (end > record_start && text[end - 1] == '\n') --end;
        if (end > record_start && text[end - 1] == '\r') --end;
        return record_hash(text.data() + record_start, end - record_start);
    }
    scratch.clear();
    for (std::size_t c = 0; c < column_count; ++c) {
        if (c > 0) scratch.append(delimiter.bytes, delimiter.size);
        const text_cell v = cell(c);
        if (!v.is_missing()) scratch.append(text.data() + v.offset, v.length);
    }
    return record_hash(scratch.data(), scratch.size());
}

// Records are split on several threads when each gets at least this much of the text.
constexpr std::size_t min_bytes_per_split_part = std::size_t{4} << 20;

struct split_rows {
    std::vector<text_cells> cells;  // by column
    std::size_t rows = 0;
};

// Faults in the pages of `count` items at `items` on the calling thread (see populate_pages).
template <typename item>
void populate_items(item* items, std::size_t count) {
    populate_pages(items, count * sizeof(item), 1);
}

// Splits the records after the header (where `splitter` stands) on `parts` threads: the text is
// cut at record borders (record_borders) near equal shares, each part splits its records into
// its own range of the column arrays, and the ranges are closed up in order. The rows, cells,
// lines and hashes are those a single splitter gives; a failure is the one it would meet first.
// Returns nullopt, having changed nothing, when the rows might exceed `max_rows` (the single
// splitter then reports where).
template <typename splitter_type>
std::optional<split_rows> split_in_parts(const std::string& file_path, text_store& store, splitter_type& splitter,
                                         std::size_t column_count, std::size_t max_rows, std::size_t parts,
                                         report_read& out, bool hashes, work_progress* progress) {
    char* data = store.mutable_data();
    const std::string_view text = store.view();
    const std::size_t begin = splitter.position();
    const std::size_t end = splitter.end();
    const utf8_delimiter delimiter(out.delimiter);
    std::vector<std::size_t> targets;
    for (std::size_t part = 1; part < parts; ++part) targets.push_back(begin + part_begin(end - begin, parts, part));
    std::vector<std::size_t> borders = record_borders(text, begin, end, delimiter, targets);
    borders.insert(borders.begin(), begin);
    borders.push_back(end);

    // Line ends per part: a bound on its records and the line its first record starts on.
    std::vector<std::size_t> line_ends(parts);
    run_parts(parts, [&](std::size_t part) {
        line_ends[part] = count_records_bound(text.substr(borders[part], borders[part + 1] - borders[part])) - 1;
    });
    std::vector<std::size_t> first_row(parts + 1, 0), first_line(parts, splitter.line());
    for (std::size_t part = 0; part < parts; ++part) {
        first_row[part + 1] = first_row[part] + line_ends[part] + 1;
        if (part + 1 < parts) first_line[part + 1] = first_line[part] + line_ends[part];
    }
    const std::size_t bound = first_row[parts];
    if (bound > max_rows) return std::nullopt;

    // Every array is taken at its full bound and faulted in by the part that will write it.
    split_rows split;
    split.cells.resize(column_count);
    for (auto& c : split.cells) {
        c.reserve(bound);
        advise_huge_pages(c.data(), bound * sizeof(text_cell));
    }
    out.row_lines.reserve(bound);
    advise_huge_pages(out.row_lines.data(), bound * sizeof(std::uint32_t));
    if (hashes) out.record_hashes = mapped_array<std::uint32_t>(bound + 1);
    run_parts(parts, [&](std::size_t part) {
        const std::size_t at = first_row[part], count = first_row[part + 1] - at;
        for (auto& c : split.cells) populate_items(c.data() + at, count);
        populate_items(out.row_lines.data() + at, count);
        if (hashes) populate_items(out.record_hashes.data() + at, count);
    });
    for (auto& c : split.cells) c.resize(bound);  // left unwritten: each part writes its own cells
    out.row_lines.resize(bound);

    begin_stage(progress, "Splitting", text.size());
    shared_progress shared(progress, begin);
    std::vector<std::size_t> rows(parts, 0);
    run_parts(parts, [&](std::size_t part) {
        splitter_type records(file_path, data, borders[part], borders[part + 1], delimiter, first_line[part]);
        std::string scratch;
        const std::size_t base = first_row[part];
        std::size_t row = base, reported = borders[part];
        while (records.skip_blank_lines()) {
            if ((row - base) % rows_per_step == 0) {
                shared.add(part, records.position() - reported);
                reported = records.position();
            }
            const std::size_t line = records.line();
            out.row_lines[row] = static_cast<std::uint32_t>(std::min<std::size_t>(line, UINT32_MAX));
            const std::size_t record_start = records.position();
            const std::size_t quoted_before = records.quoted_fields();
            const std::size_t fields =
                split_record(file_path, records, column_count, line,
                             [&](std::size_t field, text_cell cell) { split.cells[field][row] = cell; });
            if (hashes)
                out.record_hashes.data()[row] = row_hash(
                    text, record_start, records.position(),
                    fields == column_count && records.quoted_fields() == quoted_before, column_count, delimiter,
                    [&](std::size_t c) { return split.cells[c][row]; }, scratch);
            ++row;
        }
        rows[part] = row - base;
    });

    // Close up the unused ends of the parts' ranges, in order.
    std::size_t kept = rows[0];
    for (std::size_t part = 1; part < parts; ++part) {
        const std::size_t from = first_row[part], n = rows[part];
        if (from != kept) {
            for (auto& c : split.cells) std::memmove(c.data() + kept, c.data() + from, n * sizeof(text_cell));
            std::memmove(out.row_lines.data() + kept, out.row_lines.data() + from, n * sizeof(std::uint32_t));
            if (hashes) std::memmove(out.record_hashes.data() + kept, out.record_hashes.data() + from, n * sizeof(std::uint32_t));
        }
        kept += n;
    }
    for (auto& c : split.cells) c.resize(kept);
    out.row_lines.resize(kept);
    if (hashes) out.record_hashes.set_size(kept);
    split.rows = kept;
    return split;
}

// At most `row_limit` rows are split; `out` receives each row's line and, when `hashes`, the hash
// of its record.
template <typename splitter_type>
report_table split_records(const std::string& file_path, std::shared_ptr<text_store> store,
                           splitter_type& splitter, std::size_t row_limit, report_read& out, bool hashes,
                           std::size_t threads, work_progress* progress) {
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
    const std::size_t parts =
        row_limit == std::numeric_limits<std::size_t>::max()
            ? part_count(text.size() - splitter.position(), min_bytes_per_split_part, threads)
            : 1;
    if (parts > 1) {
        std::optional<split_rows> split = split_in_parts<splitter_type>(file_path, *store, splitter, column_count,
                                                                         max_rows, parts, out, hashes, progress);
        if (split) {
            set_done(progress, text.size());
            return make_table(store, header, std::move(split->cells), split->rows);
        }
    }
    const std::size_t row_bound =
        std::min(count_records_bound(text.substr(splitter.position())), max_rows);
    std::vector<text_cells> cells;
    cells.reserve(column_count);
    for (std::size_t c = 0; c < column_count; ++c) cells.push_back(make_cell_array(row_bound));
    out.row_lines = make_array<std::uint32_t>(row_bound);
    // One more than the bound: a row limit that stops the split counts the row it stops at.
    if (hashes) out.record_hashes = mapped_array<std::uint32_t>(row_bound + 1);

    begin_stage(progress, "Splitting", text.size());
    const utf8_delimiter written(out.delimiter);
    std::string scratch;
    std::size_t rows = 0;
    while (rows < row_limit && splitter.skip_blank_lines()) {
        if (rows % rows_per_step == 0) {
            set_done(progress, splitter.position());
            check_cancelled(progress);
        }
        const std::size_t line = splitter.line();
        out.row_lines.push_back(static_cast<std::uint32_t>(std::min<std::size_t>(line, UINT32_MAX)));
        const std::size_t record_start = splitter.position();
        if (rows == max_rows)
            throw processing_error("The file " + quoted_path(file_path) +
                                   " is too large to load: its header has " +
                                   std::to_string(column_count) + " columns, and filling its " +
                                   "short records up to that width would take more memory than a " +
                                   "report may use (at line " + std::to_string(line) + ").");
        const std::size_t quoted_before = splitter.quoted_fields();
        const std::size_t fields = split_record(file_path, splitter, column_count, line,
                                                [&](std::size_t field, text_cell cell) { cells[field].push_back(cell); });
        if (hashes) {
            // 32 bits a row, by the cells as read (the bytes are still in the cache, so this costs
            // little): rows with equal hashes are compared cell by cell anyway.
            out.record_hashes.push_back(row_hash(
                text, record_start, splitter.position(),
                fields == column_count && splitter.quoted_fields() == quoted_before, column_count, written,
                [&](std::size_t c) { return cells[c][rows]; }, scratch));
        }
        ++rows;
    }

    set_done(progress, text.size());
    return make_table(store, header, std::move(cells), rows);
}

// Moves `splitter` past the records before the one that starts on `header_line` (or the first
// record after that line, when it is blank or inside a quoted field). Returns false when no
// record is left.
template <typename splitter_type>
bool skip_to_header(splitter_type& splitter, std::size_t header_line) {
    while (splitter.skip_blank_lines()) {
        if (splitter.line() >= header_line) return true;
        for (bool record_end = false; !record_end;) splitter.next_field(record_end);
    }
    return false;
}

// The table of the records `splitter` yields from the text of `store`, its header on the
// record at `out.header_line`. Every failure while splitting may come from the wrong delimiter
// and carries it; an empty file does not.
template <typename splitter_type>
report_table split_table(const std::string& file_path, std::shared_ptr<text_store> store, splitter_type& splitter,
                         report_read& out, std::size_t row_limit, bool record_hashes, std::size_t threads,
                         work_progress* progress) {
    if (!splitter.skip_blank_lines())
        throw processing_error("The file " + quoted_path(file_path) +
                               " is empty: it has no header line.");
    const std::size_t first_record_line = splitter.line();
    if (!skip_to_header(splitter, out.header_line))
        throw processing_error("The file " + quoted_path(file_path) + " has no line " +
                               std::to_string(out.header_line) + " to take as its header.");
    out.header_line = splitter.line();
    out.header_below_title = out.header_line != first_record_line;
    try {
        return split_records(file_path, std::move(store), splitter, row_limit, out, record_hashes, threads, progress);
    } catch (processing_error& e) {
        e.split_delimiter = out.delimiter;
        throw;
    }
}

// How many stray bytes' lines a read keeps for its note.
constexpr std::size_t stray_lines_kept = 5;

// The file lines (CR, LF and CRLF each end one) on which the bytes at ascending `offsets` of
// `text` stand, each line once.
std::vector<std::size_t> lines_at(std::string_view text, const std::vector<std::size_t>& offsets) {
    std::vector<std::size_t> lines;
    std::size_t line = 1, i = 0;
    for (std::size_t offset : offsets) {
        for (; i < offset && i < text.size(); ++i) {
            if (text[i] == '\n' || (text[i] == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) ++line;
        }
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    }
    return lines;
}

// The part of `text` the splitter sees when only the start of the file was read: up to its last
// line end, so that no record is cut.
std::size_t whole_records_end(std::string_view text, bool whole);

// The text of a report as UTF-8: the bytes as read when they are UTF-8, or their decoding.
// With no encoding chosen (or a detected one that is not UTF-16), a file that is not all UTF-8 is
// told by all its bytes: UTF-8 apart from a few stray bytes stays UTF-8, and only those bytes are
// read as Windows-1252 characters (counted, with their first lines, in `out`), so that one
// pasted "é" or a last character cut in half does not turn every "ü" of the file into "Ã¼";
// anything else is Windows-1252.
std::shared_ptr<text_store> report_text(const std::string& path, std::shared_ptr<text_store> bytes,
                                        std::optional<text_encoding> chosen, text_encoding& encoding, bool whole,
                                        std::size_t threads, report_read& out, work_progress* progress) {
    const bool tell_by_all_bytes = chosen ? *chosen == text_encoding::utf8 : encoding != text_encoding::utf16;
    if (tell_by_all_bytes) {
        std::string_view view = bytes->view();
        const std::size_t bad = first_invalid_utf8(view, whole, threads, progress);
        if (bad == std::string_view::npos) {
            encoding = text_encoding::utf8;
            return bytes;
        }
        if (chosen) throw processing_error(not_utf8_message(path, view, bad));
        // A start read for a preview may end inside a character: its records end before.
        view = view.substr(0, whole_records_end(view, whole));
        const utf8_census census = count_utf8(view, progress);
        if (census.mostly_utf8()) {
            if (view.size() + census.growth > max_report_bytes) refuse_decoded_size(path, view.size() + census.growth);
            encoding = text_encoding::utf8;
            std::vector<std::size_t> offsets;
            auto mended = mend_stray_bytes(view, stray_lines_kept, offsets, progress);
            out.stray_bytes = census.stray;
            out.stray_byte_lines = lines_at(view, offsets);
            return mended;
        }
        encoding = text_encoding::windows_1252;
    }
    std::string_view raw = bytes->view();
    // A start cut inside a UTF-16 character keeps the whole characters.
    if (!whole && encoding == text_encoding::utf16 && raw.size() % 2 != 0) raw.remove_suffix(1);
    if (encoding != text_encoding::utf16 && raw.size() > max_report_bytes / 3) {
        const std::size_t decoded = single_byte_decoded_size(raw, encoding);
        if (decoded > max_report_bytes) refuse_decoded_size(path, decoded);
    }
    auto decoded = decode_to_utf8(raw, encoding, progress);
    if (decoded->size() > max_report_bytes) refuse_decoded_size(path, decoded->size());
    return decoded;
}

// The part of `text` the splitter sees when only the start of the file was read: up to its last
// line end, so that no record is cut.
std::size_t whole_records_end(std::string_view text, bool whole) {
    if (whole) return text.size();
    const std::size_t last_end = text.find_last_of("\r\n");
    return last_end == std::string_view::npos ? 0 : last_end + 1;
}

}  // namespace

report_read read_report(const std::string& file_path, const read_settings& settings, work_progress* progress) {
    const workbook_kind kind = workbook_kind_of(file_path);
    if (kind != workbook_kind::none) return read_workbook_report(file_path, kind, settings, progress);
    report_read out;
    std::optional<text_encoding> encoding = settings.encoding;
    bool whole = true;
    std::shared_ptr<text_store> store = read_whole_file(file_path, encoding, settings.max_bytes, load_threads(settings.threads), whole, progress);
    out.encoding = *encoding;
    store = report_text(file_path, std::move(store), settings.encoding, out.encoding, whole,
                        load_threads(settings.threads), out, progress);
    set_done(progress, store->size());
    split_report_text(file_path, std::move(store), whole, true, settings, out, progress);
    return out;
}

void split_report_text(const std::string& file_path, std::shared_ptr<text_store> store, bool whole,
                       bool separator_line_allowed, const read_settings& settings, report_read& out,
                       work_progress* progress) {
    const std::string_view text = store->view();
    const std::size_t end = whole_records_end(text, whole);

    std::size_t begin = text.substr(0, utf8_bom.size()) == utf8_bom ? utf8_bom.size() : 0;
    out.delimiter = settings.delimiter ? *settings.delimiter : detect_delimiter_in(text.substr(begin));
    // A first line "sep=X" counts as line 1, as an editor shows it; the header follows it.
    const std::size_t separator_line = separator_line_allowed ? separator_line_length(text.substr(begin), out.delimiter) : 0;
    const std::size_t first_line = separator_line > 0 ? 2 : 1;
    begin += separator_line;
    out.header_line = settings.header_line
                          ? *settings.header_line
                          : (settings.detect_header
                                 ? detect_header_line(file_path, text.substr(0, end), begin, first_line, out.delimiter, whole)
                                 : first_line);
    const utf8_delimiter written(out.delimiter);
    if (written.size == 1) {
        record_splitter<false> splitter(file_path, store->mutable_data(), begin, end, written, first_line);
        out.table = split_table(file_path, std::move(store), splitter, out, settings.max_rows, settings.record_hashes,
                                load_threads(settings.threads), progress);
    } else {
        record_splitter<true> splitter(file_path, store->mutable_data(), begin, end, written, first_line);
        out.table = split_table(file_path, std::move(store), splitter, out, settings.max_rows, settings.record_hashes,
                                load_threads(settings.threads), progress);
    }
}

report_table read_report(const std::string& file_path, char32_t delimiter, work_progress* progress) {
    read_settings settings;
    settings.delimiter = delimiter;
    settings.encoding = text_encoding::utf8;
    settings.detect_header = false;
    return read_report(file_path, settings, progress).table;
}

}  // namespace vantoro
