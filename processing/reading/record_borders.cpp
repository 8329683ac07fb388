// Record borders from the quotes alone: between two quotes that open or close a quoted field,
// every line end ends a record.
#include "processing/reading/record_borders.h"

#include <cstring>

namespace vantoro {

namespace {

// The first record start at or after `from` within the unquoted stretch text[from_floor, limit),
// where `from_floor` is where the stretch starts; npos when the stretch holds no line end from
// there on. A position right after a line end is a record start, except between CR and LF.
std::size_t record_start_in(std::string_view text, std::size_t from, std::size_t stretch_begin, std::size_t limit) {
    std::size_t i = from > stretch_begin ? from - 1 : stretch_begin;
    for (; i < limit; ++i) {
        const char c = text[i];
        if (c == '\n') return i + 1;
        if (c == '\r') return i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return std::string_view::npos;
}

}  // namespace

std::vector<std::size_t> record_borders(std::string_view text, std::size_t begin, std::size_t end,
                                        const utf8_delimiter& delimiter, const std::vector<std::size_t>& targets) {
    text = text.substr(0, end);
    std::vector<std::size_t> borders;
    borders.reserve(targets.size());
    std::size_t next = 0;  // the first target without its border
    // Targets at `begin` need no look: it is a record start.
    while (next < targets.size() && targets[next] <= begin) {
        borders.push_back(begin);
        ++next;
    }
    const char* data = text.data();
    auto is_field_start = [&](std::size_t q) {
        if (q == begin) return true;
        const char before = data[q - 1];
        if (before == '\n' || before == '\r') return true;
        return q - begin >= delimiter.size &&
               std::memcmp(data + q - delimiter.size, delimiter.bytes, delimiter.size) == 0;
    };
    std::size_t pos = begin;  // outside any quoted field
    while (next < targets.size()) {
        const void* found = std::memchr(data + pos, '"', end - pos);
        const std::size_t quote = found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : end;
        // The stretch [pos, quote) is outside quoted fields: targets before its end find their
        // border in it when a line end follows them there.
        while (next < targets.size() && targets[next] < quote) {
            const std::size_t from = targets[next] > pos ? targets[next] : pos;
            const std::size_t border = record_start_in(text, from, pos, quote);
            if (border == std::string_view::npos) break;
            borders.push_back(border);
            ++next;
        }
        if (quote == end) break;
        if (!is_field_start(quote)) {
            pos = quote + 1;  // a quote inside a field is text
            continue;
        }
        // A quoted field: "" is a quote, the first lone quote closes it.
        std::size_t at = quote + 1;
        for (;;) {
            const void* close = std::memchr(data + at, '"', end - at);
            if (close == nullptr) {
                at = end;  // the text ends inside the field: no record starts after it
                break;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(close) - data) + 1;
            if (at < end && data[at] == '"') {
                ++at;
                continue;
            }
            break;
        }
        pos = at;
        if (pos >= end) break;
    }
    while (borders.size() < targets.size()) borders.push_back(end);
    return borders;
}

}  // namespace vantoro
