#include "ui/widgets/shortened_text.h"

namespace vantoro {

namespace {

// The byte length of the first `count` code points of `text` (all of it when it has fewer).
std::size_t prefix_bytes(std::string_view text, std::size_t count) {
    std::size_t bytes = 0;
    for (std::size_t seen = 0; bytes < text.size(); ++bytes) {
        const auto byte = static_cast<unsigned char>(text[bytes]);
        if ((byte & 0xC0) != 0x80 && seen++ == count) break;  // the first byte of character count + 1
    }
    return bytes;
}

}  // namespace

QString shortened_text(std::string_view text, std::size_t max_chars) {
    if (max_chars == 0) return {};
    const std::size_t whole = prefix_bytes(text, max_chars);
    if (whole == text.size()) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const std::size_t kept = prefix_bytes(text, max_chars - 1);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(kept)) + QChar(0x2026);
}

}  // namespace vantoro
