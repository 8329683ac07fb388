// Splitting a buffer of UTF-8 text into records and fields: quoted fields are unescaped in place
// (unescaping only ever shrinks a field), so every field is a slice of the buffer.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "processing/report_table.h"
#include "processing/unicode_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantoro {

inline std::string quoted_path(const std::string& path) { return "'" + path + "'"; }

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
    // Splits data[begin, end); the record at `begin` starts on file line `first_line`.
    record_splitter(const std::string& path, char* data, std::size_t begin, std::size_t end,
                    const utf8_delimiter& delimiter, std::size_t first_line = 1)
        : path_(path), data_(data), pos_(begin), end_(end), delimiter_(delimiter.bytes[0]),
          delimiter_bytes_(delimiter), line_(first_line) {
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
    // How many fields opened with a quote so far (their cells are no plain slices of the record).
    std::size_t quoted_fields() const { return quoted_fields_; }
    std::size_t position() const { return pos_; }
    // The end of the text being split.
    std::size_t end() const { return end_; }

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
        ++quoted_fields_;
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
    std::size_t line_;
    std::size_t quoted_fields_ = 0;
    bool field_end_[256] = {};
};

}  // namespace vantoro
