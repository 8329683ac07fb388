// Repairing and escaping cell texts so that XML carries them and readers give them back unchanged.
#include "export/cell_text.h"

#include <cstdint>
#include <cstring>

#include "processing/unicode_text.h"

namespace vantoro {

namespace {

// True when every byte is in 0x01..0x7F, the common case, which needs no decoding.
// Checked eight bytes at a time: a word has a zero byte exactly when (w - 0x01..01) & ~w has a
// high bit set, and a byte of 0x80 or more sets its high bit itself.
bool is_plain_ascii(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const char* p = text.data();
    std::size_t n = text.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w | ((w - ones) & ~w)) & highs) return false;
    }
    for (; i < n; ++i) {
        auto b = static_cast<unsigned char>(p[i]);
        if (b == 0 || b >= 0x80) return false;
    }
    return true;
}

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when `text` at `pos` (an underscore) starts `_xHHHH_`.
bool starts_escape_form(std::string_view text, std::size_t pos) {
    if (pos + 7 > text.size()) return false;
    const char* p = text.data() + pos;
    return (p[1] == 'x' || p[1] == 'X') && is_hex_digit(p[2]) && is_hex_digit(p[3]) &&
           is_hex_digit(p[4]) && is_hex_digit(p[5]) && p[6] == '_';
}

// The position of the first literal `_xHHHH_` in `text` from `from` on, or npos.
std::size_t find_escape_form(std::string_view text, std::size_t from) {
    while (from < text.size()) {
        const void* hit = std::memchr(text.data() + from, '_', text.size() - from);
        if (!hit) return std::string_view::npos;
        std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        if (starts_escape_form(text, pos)) return pos;
        from = pos + 1;
    }
    return std::string_view::npos;
}

// Escapes the underscore of each literal `_xHHHH_` in `text` (valid UTF-8 already) as
// `_x005F_`, so "_x000D_" becomes "_x005F_x000D_". Most texts hold none and stay untouched.
void escape_literal_escapes(std::string& text) {
    std::size_t pos = find_escape_form(text, 0);
    if (pos == std::string::npos) return;
    std::string escaped;
    escaped.reserve(text.size() + 14);
    std::size_t start = 0;
    while (pos != std::string::npos) {
        escaped.append(text, start, pos - start);
        escaped.append("_x005F_");
        start = pos + 1;  // the "xHHHH_" after the underscore follows as it is
        pos = find_escape_form(text, start);
    }
    escaped.append(text, start);
    text.swap(escaped);
}

}  // namespace

std::size_t cell_text_length(std::string_view text, std::size_t stop_after) {
    // A UTF-8 sequence never has fewer bytes than the UTF-16 units of its character, and a
    // byte that is not valid UTF-8 becomes one unit, so the byte count is an upper bound.
    if (text.size() <= stop_after) {
        if (is_plain_ascii(text)) return text.size();
    }
    std::size_t units = 0;
    std::size_t pos = 0;
    while (pos < text.size() && units <= stop_after) {
        char32_t c = decode_utf8(text, pos);
        units += c > 0xFFFF ? 2 : 1;
    }
    return units;
}

void make_cell_text(std::string_view text, std::string& out) {
    out.clear();
    if (is_plain_ascii(text)) {
        out.append(text);
    } else {
        out.reserve(text.size() + 8);
        std::size_t pos = 0;
        while (pos < text.size()) {
            // decode_utf8 gives U+FFFD for each byte that does not start a valid sequence.
            char32_t c = decode_utf8(text, pos);
            // NUL stays: it is written as _x0000_, as the other control characters are.
            if (c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
            append_utf8(out, c);
        }
    }
    escape_literal_escapes(out);
}

std::size_t written_length(std::string_view cell_text) {
    std::size_t count = 0;
    for (char c : cell_text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace vantoro
