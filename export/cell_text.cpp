// Repairing cell texts that XML cannot carry.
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

}  // namespace

void make_cell_text(std::string_view text, std::string& out) {
    out.clear();
    if (is_plain_ascii(text)) {
        out.append(text);
        return;
    }
    out.reserve(text.size() + 8);
    std::size_t pos = 0;
    while (pos < text.size()) {
        // decode_utf8 gives U+FFFD for each byte that does not start a valid sequence.
        char32_t c = decode_utf8(text, pos);
        if (c == 0 || c == 0xFFFE || c == 0xFFFF) c = 0xFFFD;
        append_utf8(out, c);
    }
}

}  // namespace vantoro
