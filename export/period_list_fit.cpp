// Shortening period lists at an item boundary.
#include "export/period_list_fit.h"

namespace vantoro {

namespace {

constexpr std::string_view separator = "; ";

// UTF-16 units of valid UTF-8: one per character, two for a character beyond U+FFFF.
std::size_t utf16_units(std::string_view text) {
    std::size_t units = 0;
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80) ++units;
        if (b >= 0xF0) ++units;
    }
    return units;
}

std::string left_out_note(std::size_t left_out, bool after_items) {
    return std::string(after_items ? separator : "") + "\u2026 (" + std::to_string(left_out) + " more)";
}

}  // namespace

std::size_t fit_period_list(std::string_view list, std::string& out, std::size_t max_chars) {
    // The whole list first: it may fit after all.
    make_cell_text(list, out);
    if (utf16_units(out) <= max_chars) return 0;

    std::size_t items = 1;
    for (std::size_t pos = list.find(separator); pos != std::string_view::npos;
         pos = list.find(separator, pos + separator.size()))
        ++items;

    std::string shortened;
    std::string item_text;
    std::size_t used = 0;
    std::size_t kept = 0;
    std::size_t start = 0;
    while (kept < items) {
        std::size_t end = list.find(separator, start);
        std::string_view item = list.substr(start, end == std::string_view::npos ? list.size() - start : end - start);
        make_cell_text(item, item_text);
        const std::size_t length = utf16_units(item_text) + (kept > 0 ? separator.size() : 0);
        const std::size_t left_after = items - kept - 1;
        const std::size_t note = left_after > 0 ? utf16_units(left_out_note(left_after, true)) : 0;
        if (used + length + note > max_chars) break;
        if (kept > 0) shortened.append(separator);
        shortened.append(item_text);
        used += length;
        ++kept;
        start = end + separator.size();
    }
    if (kept == items) return 0;  // not reached: the items fit exactly when the whole list does
    const std::size_t left_out = items - kept;
    shortened.append(left_out_note(left_out, kept > 0));
    out.swap(shortened);
    return left_out;
}

}  // namespace vantoro
