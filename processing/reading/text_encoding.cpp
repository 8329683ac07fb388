// Encodings of report files. The byte-to-character tables of the single-byte encodings come from
// ICU's converters (built once); the loops that apply them, and the UTF-16 loop, are our own so
// that a file of a million rows decodes in about the time it takes to read it: ICU converts
// through UTF-16, which would cost a second pass and a buffer twice the file's size.
#include "processing/reading/text_encoding.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "processing/report_table.h"
#include "processing/unicode_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantoro {

namespace {

// Bytes decoded between two progress updates and stop checks.
constexpr std::size_t bytes_per_step = std::size_t{4} << 20;

// The UTF-8 form of each byte of a single-byte encoding, at most three bytes.
struct byte_table {
    std::array<std::array<char, 3>, 256> bytes{};
    std::array<std::uint8_t, 256> length{};
};

// The table of the ICU converter `icu_name`. A byte the encoding leaves undefined (0x81, 0x8D,
// 0x8F, 0x90 and 0x9D in Windows-1252) becomes the C1 control of the same value, as web
// browsers and data-frame tools decode it, so no byte of a report is ever lost.
byte_table make_table(const char* icu_name) {
    byte_table table;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(icu_name, &status);
    for (int b = 0; b < 256; ++b) {
        char32_t c = static_cast<char32_t>(b);
        if (U_SUCCESS(status) && b >= 0x80) {
            const char in = static_cast<char>(b);
            UChar out[4];
            UErrorCode one = U_ZERO_ERROR;
            ucnv_reset(converter);
            ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &one);
            const int32_t n = ucnv_toUChars(converter, out, 4, &in, 1, &one);
            if (U_SUCCESS(one) && n == 1 && out[0] != 0xFFFD && out[0] != 0x1A) c = out[0];
        }
        std::string written;
        append_utf8(written, c);
        std::memcpy(table.bytes[b].data(), written.data(), written.size());
        table.length[b] = static_cast<std::uint8_t>(written.size());
    }
    if (converter) ucnv_close(converter);
    return table;
}

const byte_table& table_of(text_encoding encoding) {
    static const byte_table windows_1252 = make_table("windows-1252");
    static const byte_table iso_8859_15 = make_table("ISO-8859-15");
    return encoding == text_encoding::windows_1252 ? windows_1252 : iso_8859_15;
}

// Decodes `in` with `table` to `out`, which has room for three bytes per byte; returns the bytes
// written. Runs of ASCII, nearly all of a report, are copied 16 bytes at a time.
std::size_t decode_single_byte(std::string_view in, const byte_table& table, char* out) {
    const char* p = in.data();
    const std::size_t n = in.size();
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        while (i + 16 <= n) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            if (_mm_movemask_epi8(block) != 0) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
            i += 16;
            o += 16;
        }
#endif
        const std::size_t stop = std::min(n, i + 16);
        for (; i < stop; ++i) {
            const auto b = static_cast<unsigned char>(p[i]);
            if (b < 0x80) {
                *o++ = static_cast<char>(b);
            } else {
                std::memcpy(o, table.bytes[b].data(), 3);
                o += table.length[b];
            }
        }
    }
    return static_cast<std::size_t>(o - out);
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

using namespace std::string_view_literals;
constexpr std::string_view utf16le_bom = "\xFF\xFE"sv;
constexpr std::string_view utf16be_bom = "\xFE\xFF"sv;

// Whether UTF-16 bytes without a mark are big-endian: Latin text puts its NUL bytes first.
bool looks_big_endian(std::string_view bytes) {
    std::size_t nul_at[2] = {0, 0};
    const std::size_t n = std::min<std::size_t>(bytes.size(), 4096);
    for (std::size_t i = 0; i < n; ++i) nul_at[i % 2] += bytes[i] == '\0';
    return nul_at[0] > nul_at[1];
}

// The code unit at byte `i` of `in`.
inline char16_t unit_at(const char* in, std::size_t i, bool big_endian) {
    const auto a = static_cast<unsigned char>(in[i]);
    const auto b = static_cast<unsigned char>(in[i + 1]);
    return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
}

// Decodes UTF-16 code units (`big_endian` or not) to `out`, which has room for three bytes per
// code unit and three for a lone last byte; returns the bytes written. A half of a surrogate pair
// without its partner, and a last byte without its partner, become U+FFFD, as ICU's converters
// substitute. Our own loop rather than ICU's u_strToUTF8: runs of ASCII, nearly all of a report,
// go eight code units at a time, which took a million-row report from 68 ms to about 15 ms here.
std::size_t decode_utf16(std::string_view bytes, bool big_endian, char* out, work_progress* progress) {
    const char* in = bytes.data();
    const std::size_t n = bytes.size() / 2 * 2;
    char* o = out;
    std::size_t i = 0;
    std::size_t next_check = 0;
    while (i < n) {
        if (i >= next_check) {
            set_done(progress, i);
            check_cancelled(progress);
            next_check = i + bytes_per_step;
        }
#if defined(__SSE2__)
        while (i + 16 <= n) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            if (big_endian) block = _mm_or_si128(_mm_slli_epi16(block, 8), _mm_srli_epi16(block, 8));
            // Every unit below 0x80: no bit above the lowest seven is set.
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                                  _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(block, block));
            i += 16;
            o += 8;
        }
#endif
        const std::size_t stop = std::min(n, i + 16);
        while (i < stop) {
            char32_t c = unit_at(in, i, big_endian);
            i += 2;
            if (c >= 0xD800 && c <= 0xDFFF) {
                const bool high = c <= 0xDBFF;
                const char16_t low = i < n ? unit_at(in, i, big_endian) : 0;
                if (high && low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                } else {
                    c = 0xFFFD;
                }
            }
            if (c < 0x80) {
                *o++ = static_cast<char>(c);
            } else if (c < 0x800) {
                *o++ = static_cast<char>(0xC0 | (c >> 6));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                *o++ = static_cast<char>(0xE0 | (c >> 12));
                *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                *o++ = static_cast<char>(0xF0 | (c >> 18));
                *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    if (bytes.size() % 2 != 0) {
        *o++ = '\xEF';
        *o++ = '\xBF';
        *o++ = '\xBD';
    }
    return static_cast<std::size_t>(o - out);
}

// The length of the valid UTF-8 sequence of two bytes or more at `p` (of `n` bytes), or 0 when
// the byte at `p` starts none (Unicode's table of well-formed sequences: no overlong forms, no
// surrogates, nothing above U+10FFFF).
std::size_t valid_sequence_at(const unsigned char* p, std::size_t n) {
    const unsigned char b = p[0];
    auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < n && p[i] >= low && p[i] <= high;
    };
    if (b >= 0xC2 && b <= 0xDF) return continuation(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// The position of the first byte from `i` that is not ASCII (or `n`), 16 bytes at a time.
std::size_t skip_ascii(const char* p, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    while (i + 16 <= n) {
        const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
    return i;
}

// A name compared without case, hyphens, underscores and blanks.
std::string folded_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

}  // namespace

std::string_view encoding_name(text_encoding encoding) {
    switch (encoding) {
        case text_encoding::utf8: return "UTF-8";
        case text_encoding::utf16: return "UTF-16";
        case text_encoding::windows_1252: return "Windows-1252";
        case text_encoding::iso_8859_15: return "ISO-8859-15";
    }
    return "UTF-8";
}

std::optional<text_encoding> encoding_named(std::string_view name) {
    const std::string folded = folded_name(name);
    struct alias {
        std::string_view name;
        text_encoding encoding;
    };
    static constexpr alias aliases[] = {
        {"utf8", text_encoding::utf8},
        {"utf16", text_encoding::utf16},
        {"utf16le", text_encoding::utf16},
        {"utf16be", text_encoding::utf16},
        {"unicode", text_encoding::utf16},
        {"windows1252", text_encoding::windows_1252},
        {"cp1252", text_encoding::windows_1252},
        {"win1252", text_encoding::windows_1252},
        {"ansi", text_encoding::windows_1252},
        {"iso885915", text_encoding::iso_8859_15},
        {"latin9", text_encoding::iso_8859_15},
        {"latin09", text_encoding::iso_8859_15},
    };
    for (const alias& a : aliases)
        if (a.name == folded) return a.encoding;
    return std::nullopt;
}

bool looks_like_utf16(std::string_view start) {
    if (starts_with(start, utf16le_bom) || starts_with(start, utf16be_bom)) return true;
    if (start.size() < 8) return false;
    std::size_t nul_at[2] = {0, 0};
    for (std::size_t i = 0; i < start.size(); ++i) nul_at[i % 2] += start[i] == '\0';
    const std::size_t per_parity = start.size() / 2;
    for (int parity = 0; parity < 2; ++parity) {
        const bool mostly_nul = nul_at[parity] * 10 >= per_parity * 4;
        const bool other_clean = nul_at[1 - parity] * 20 <= per_parity;
        if (mostly_nul && other_clean) return true;
    }
    return false;
}

text_encoding detect_encoding(std::string_view start, bool whole_file) {
    if (starts_with(start, "\xFF\xFE\x00\x00"sv)) return text_encoding::utf8;  // UTF-32: refused later
    if (looks_like_utf16(start)) return text_encoding::utf16;
    const std::size_t bad = find_invalid_utf8(start);
    if (bad == std::string_view::npos) return text_encoding::utf8;
    // A sequence that only the end of `start` cuts short may be whole in the file.
    if (!whole_file && bad + 4 > start.size()) return text_encoding::utf8;
    return text_encoding::windows_1252;
}

utf8_census count_utf8(std::string_view bytes, const work_progress* progress) {
    utf8_census census;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const byte_table& windows_1252 = table_of(text_encoding::windows_1252);
    std::size_t next_check = bytes_per_step;
    for (std::size_t i = skip_ascii(bytes.data(), 0, n); i < n; i = skip_ascii(bytes.data(), i, n)) {
        if (i >= next_check) {
            check_cancelled(progress);
            next_check = i + bytes_per_step;
        }
        if (const std::size_t length = valid_sequence_at(p + i, n - i); length > 0) {
            ++census.multi_byte;
            i += length;
        } else {
            ++census.stray;
            census.growth += windows_1252.length[p[i]] - 1;
            ++i;
        }
    }
    return census;
}

std::shared_ptr<text_store> mend_stray_bytes(std::string_view bytes, std::size_t kept,
                                             std::vector<std::size_t>& first_stray, work_progress* progress) {
    begin_stage(progress, "Decoding", bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const byte_table& windows_1252 = table_of(text_encoding::windows_1252);
    const utf8_census census = count_utf8(bytes, progress);
    auto store = text_store::allocate(n + census.growth + 16);
    char* out = store->mutable_data();
    std::size_t size = 0;
    std::size_t next_check = bytes_per_step;
    for (std::size_t i = 0; i < n;) {
        if (i >= next_check) {
            set_done(progress, i);
            check_cancelled(progress);
            next_check = i + bytes_per_step;
        }
        const std::size_t ascii_end = skip_ascii(bytes.data(), i, n);
        std::memcpy(out + size, bytes.data() + i, ascii_end - i);
        size += ascii_end - i;
        i = ascii_end;
        if (i >= n) break;
        if (const std::size_t length = valid_sequence_at(p + i, n - i); length > 0) {
            std::memcpy(out + size, bytes.data() + i, length);
            size += length;
            i += length;
        } else {
            if (first_stray.size() < kept) first_stray.push_back(i);
            std::memcpy(out + size, windows_1252.bytes[p[i]].data(), 3);
            size += windows_1252.length[p[i]];
            ++i;
        }
    }
    store->truncate(size);
    set_done(progress, n);
    return store;
}

std::size_t single_byte_decoded_size(std::string_view bytes, text_encoding encoding) {
    const byte_table& table = table_of(encoding);
    std::size_t size = bytes.size();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) size += table.length[b] - 1;
    }
    return size;
}

std::shared_ptr<text_store> decode_to_utf8(std::string_view bytes, text_encoding encoding, work_progress* progress) {
    begin_stage(progress, "Decoding", bytes.size());
    if (encoding == text_encoding::utf16) {
        bool big_endian = false;
        if (starts_with(bytes, utf16le_bom)) {
            bytes.remove_prefix(2);
        } else if (starts_with(bytes, utf16be_bom)) {
            big_endian = true;
            bytes.remove_prefix(2);
        } else {
            big_endian = looks_big_endian(bytes);
        }
        // Unused room costs no memory: the store's pages are taken only when written.
        auto store = text_store::allocate(bytes.size() / 2 * 3 + 8);
        const std::size_t size = decode_utf16(bytes, big_endian, store->mutable_data(), progress);
        store->truncate(size);
        set_done(progress, bytes.size());
        return store;
    }
    // A UTF-8 byte-order mark is a mark, not three characters of the text.
    if (starts_with(bytes, "\xEF\xBB\xBF"sv)) bytes.remove_prefix(3);
    const byte_table& table = table_of(encoding);
    auto store = text_store::allocate(bytes.size() * 3 + 16);
    std::size_t size = 0;
    for (std::size_t begin = 0; begin < bytes.size(); begin += bytes_per_step) {
        set_done(progress, begin);
        check_cancelled(progress);
        const std::size_t n = std::min(bytes_per_step, bytes.size() - begin);
        size += decode_single_byte(bytes.substr(begin, n), table, store->mutable_data() + size);
    }
    store->truncate(size);
    set_done(progress, bytes.size());
    return store;
}

}  // namespace vantoro
