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

// The UTF-8 bytes of one piece of text go to ICU, whose lengths are int32_t; 64 KiB pieces keep
// every length small and the scratch buffers below about 1 MB.
constexpr std::size_t piece_bytes = std::size_t{64} << 10;

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a piece may be cut. Lower-casing maps a capital sigma by its context: it becomes the
// final sigma when a cased letter comes before it and none after it, looking past case-ignorable
// characters (combining marks, apostrophes and the like). Nothing else in a locale-independent
// mapping, upper or lower, depends on context. A cut is safe when the sigmas next to it map the
// same in their piece as in the whole text.
constexpr char32_t capital_sigma = 0x03A3;
// How far the context of a sigma is followed past case-ignorable characters, and how many cuts
// are tried before a piece is cut at any character boundary.
constexpr int context_limit = 64;
constexpr int cut_candidates = 256;
constexpr char32_t no_char = 0xFFFFFFFF;       // no character up to the text's or piece's edge
constexpr char32_t too_far = 0xFFFFFFFE;       // the context reaches further than context_limit

bool is_case_ignorable(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE); }
bool is_cased(char32_t c) { return c < too_far && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED); }

// The start of the character that ends at `pos` (> floor).
std::size_t start_of_char_before(std::string_view text, std::size_t pos, std::size_t floor) {
    std::size_t start = pos - 1;
    for (int back = 0; back < 3 && start > floor && is_continuation_byte(text[start]); ++back) --start;
    return start;
}

// The nearest character before `pos` that is not case-ignorable, not looking before `floor`;
// `pos` moves to its start.
char32_t context_before(std::string_view text, std::size_t& pos, std::size_t floor) {
    for (int steps = 0; steps < context_limit; ++steps) {
        if (pos <= floor) return no_char;
        pos = start_of_char_before(text, pos, floor);
        std::size_t next = pos;
        const char32_t c = decode_utf8(text, next);
        if (!is_case_ignorable(c)) return c;
    }
    return too_far;
}

// The nearest character from `pos` on that is not case-ignorable; `pos` moves past it.
char32_t context_after(std::string_view text, std::size_t& pos) {
    for (int steps = 0; steps < context_limit; ++steps) {
        if (pos >= text.size()) return no_char;
        const char32_t c = decode_utf8(text, pos);
        if (!is_case_ignorable(c)) return c;
    }
    return too_far;
}

// Whether cutting at `cut` (a character boundary inside the piece that starts at `floor`) maps
// the sigmas on both sides as the whole text would.
bool is_safe_cut(std::string_view text, std::size_t cut, std::size_t floor) {
    std::size_t back = cut, ahead = cut;
    const char32_t before = context_before(text, back, floor);
    const char32_t after = context_after(text, ahead);
    if (before == too_far || after == too_far) return false;
    // A sigma ending the first piece: final there, but not in the whole text when a cased
    // letter precedes it and follows the cut.
    if (before == capital_sigma && is_cased(context_before(text, back, floor)) && is_cased(after)) return false;
    // A sigma starting the second piece: not final there (nothing precedes it), but final in the
    // whole text when a cased letter precedes the cut and none follows the sigma.
    if (after == capital_sigma && is_cased(before)) {
        const char32_t next = context_after(text, ahead);
        if (next == too_far || !is_cased(next)) return false;
    }
    return true;
}

// The end of the piece that starts at `begin`.
std::size_t piece_end(std::string_view text, std::size_t begin) {
    if (text.size() - begin <= piece_bytes) return text.size();
    std::size_t end = begin + piece_bytes;
    for (int back = 0; back < 3 && is_continuation_byte(text[end]); ++back) --end;
    // Almost every place in a text is safe, so the first or second try succeeds.
    std::size_t cut = end;
    for (int tries = 0; tries < cut_candidates && cut > begin; ++tries) {
        if (is_safe_cut(text, cut, begin)) return cut;
        cut = start_of_char_before(text, cut, begin);
    }
    // Hundreds of characters without a safe cut (a long run of combining marks around sigmas):
    // cut at a character boundary; only a sigma whose context reaches the cut may then map
    // differently than in the whole text.
    return end;
}

// Maps pieces with ICU through buffers reused from piece to piece.
class case_mapper {
public:
    explicit case_mapper(letter_case to) : to_(to) {}

    // The mapping of one piece (at most piece_bytes bytes); valid until the next call. A piece
    // that ICU cannot map comes back unchanged.
    std::string_view map(std::string_view piece) {
        if (is_ascii(piece)) return map_ascii(piece);
        src_.resize(piece.size() + 1);
        int32_t src_len = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8Lenient(src_.data(), static_cast<int32_t>(src_.size()), &src_len, piece.data(),
                             static_cast<int32_t>(piece.size()), &status);
        if (U_FAILURE(status)) return piece;
        dst_.resize(static_cast<std::size_t>(src_len) + 16);
        int32_t dst_len = apply(src_len, status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            dst_.resize(static_cast<std::size_t>(dst_len) + 1);
            dst_len = apply(src_len, status);
        }
        if (U_FAILURE(status)) return piece;
        out_.resize(static_cast<std::size_t>(dst_len) * 3 + 4);
        int32_t out_len = 0;
        status = U_ZERO_ERROR;
        u_strToUTF8(out_.data(), static_cast<int32_t>(out_.size()), &out_len, dst_.data(), dst_len, &status);
        if (U_FAILURE(status)) return piece;
        return {out_.data(), static_cast<std::size_t>(out_len)};
    }

private:
    int32_t apply(int32_t src_len, UErrorCode& status) {
        status = U_ZERO_ERROR;
        const auto capacity = static_cast<int32_t>(dst_.size());
        return to_ == letter_case::upper ? u_strToUpper(dst_.data(), capacity, src_.data(), src_len, "", &status)
                                         : u_strToLower(dst_.data(), capacity, src_.data(), src_len, "", &status);
    }

    std::string_view map_ascii(std::string_view piece) {
        out_.assign(piece.begin(), piece.end());
        const char from = to_ == letter_case::upper ? 'a' : 'A';
        for (char& c : out_)
            if (c >= from && c <= from + 25) c = static_cast<char>(c ^ 0x20);
        return {out_.data(), out_.size()};
    }

    letter_case to_;
    std::vector<UChar> src_, dst_;
    std::vector<char> out_;
};

std::string map_case(std::string_view text, letter_case to) {
    if (is_ascii(text)) {
        std::string out(text);
        const char from = to == letter_case::upper ? 'a' : 'A';
        for (char& c : out)
            if (c >= from && c <= from + 25) c = static_cast<char>(c ^ 0x20);
        return out;
    }
    std::string out;
    if (text.size() > piece_bytes) {
        // A long text is mapped twice, first only to learn the result's length: the result is
        // then allocated once, at its size, instead of growing by copies.
        std::size_t size = 0;
        map_case_in_pieces(text, to, [&](std::string_view piece) { size += piece.size(); });
        out.reserve(size);
    }
    map_case_in_pieces(text, to, [&](std::string_view piece) { out.append(piece); });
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

std::string to_upper(std::string_view text) { return map_case(text, letter_case::upper); }

std::string to_lower(std::string_view text) { return map_case(text, letter_case::lower); }

void map_case_in_pieces(std::string_view text, letter_case to,
                        const std::function<void(std::string_view)>& sink) {
    case_mapper mapper(to);
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = piece_end(text, begin);
        sink(mapper.map(text.substr(begin, end - begin)));
        begin = end;
    }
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
