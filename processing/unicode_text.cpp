// UTF-8 decoding and validation are our own (the validator runs over whole reports and needs an
// ASCII fast path); case mapping and character classes come from ICU.
#include "processing/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vantoro {

bool is_whitespace(char32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_decimal_digit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

namespace {

// Length of the valid UTF-8 sequence starting at `p` (at most `n` bytes available), or 0.
std::size_t valid_sequence_length(const unsigned char* p, std::size_t n) {
    unsigned char b0 = p[0];
    if (b0 < 0x80) return 1;
    if (b0 < 0xC2) return 0;
    if (b0 < 0xE0) return (n >= 2 && (p[1] & 0xC0) == 0x80) ? 2 : 0;
    if (b0 < 0xF0) {
        if (n < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
        if (b0 == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (b0 == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (b0 < 0xF5) {
        if (n < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return 0;
        if (b0 == 0xF0 && p[1] < 0x90) return 0;   // overlong
        if (b0 == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

bool is_ascii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

using case_mapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string map_case(std::string_view text, case_mapper mapper) {
    std::vector<UChar> src(text.size() + 1);
    int32_t src_len = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8Lenient(src.data(), static_cast<int32_t>(src.size()), &src_len, text.data(),
                         static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text);
    std::vector<UChar> dst(src_len * 3 + 4);
    status = U_ZERO_ERROR;
    int32_t dst_len = mapper(dst.data(), static_cast<int32_t>(dst.size()), src.data(), src_len, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        dst.resize(dst_len + 1);
        status = U_ZERO_ERROR;
        dst_len = mapper(dst.data(), static_cast<int32_t>(dst.size()), src.data(), src_len, "", &status);
    }
    if (U_FAILURE(status)) return std::string(text);
    std::string out(static_cast<std::size_t>(dst_len) * 3 + 4, '\0');
    int32_t out_len = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len, dst.data(), dst_len, &status);
    if (U_FAILURE(status)) return std::string(text);
    out.resize(out_len);
    return out;
}

}  // namespace

char32_t decode_utf8(std::string_view text, std::size_t& pos) {
    auto p = reinterpret_cast<const unsigned char*>(text.data() + pos);
    std::size_t len = valid_sequence_length(p, text.size() - pos);
    if (len == 0) {
        ++pos;
        return 0xFFFD;
    }
    pos += len;
    switch (len) {
        case 1: return p[0];
        case 2: return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
        case 3: return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        default:
            return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                   (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    }
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[begin]);
        if (b < 0x80) {
            if (!is_whitespace(b)) break;
            ++begin;
            continue;
        }
        std::size_t next = begin;
        if (!is_whitespace(decode_utf8(text, next))) break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        unsigned char b = static_cast<unsigned char>(text[end - 1]);
        if (b < 0x80) {
            if (!is_whitespace(b)) break;
            --end;
            continue;
        }
        // Step back to the lead byte of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t next = start;
        char32_t c = decode_utf8(text, next);
        if (next != end || !is_whitespace(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string to_upper(std::string_view text) {
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    return map_case(text, u_strToUpper);
}

std::string to_lower(std::string_view text) {
    if (is_ascii(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    return map_case(text, u_strToLower);
}

std::size_t find_invalid_utf8(std::string_view bytes) {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Skip ASCII eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = valid_sequence_length(p + i, n - i);
        if (len == 0) return i;
        i += len;
    }
    return std::string_view::npos;
}

std::string drop_invalid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t len = valid_sequence_length(p + i, bytes.size() - i);
        if (len == 0) {
            ++i;
            continue;
        }
        out.append(bytes.data() + i, len);
        i += len;
    }
    return out;
}

}  // namespace vantoro
