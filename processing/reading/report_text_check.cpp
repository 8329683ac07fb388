// Telling text from binary data by the first bytes of a file, as file managers and version
// control tools do: NUL bytes and control characters do not occur in text, UTF-16 text shows a
// byte-order mark or NUL bytes at every other position.
#include "processing/reading/report_text_check.h"

#include <algorithm>
#include <cstdint>

#include "processing/report_table.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

std::string quoted_path(const std::string& path) { return "'" + path + "'"; }

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "UTF-16" or "UTF-32" when `start` carries that encoding's byte-order mark, or looks like
// UTF-16 text without one (NUL bytes at most positions of one parity and almost none at the
// other, as letters of the Latin alphabet give); otherwise nullptr.
const char* wide_encoding_of(std::string_view start) {
    using namespace std::string_view_literals;
    if (starts_with(start, "\xFF\xFE\x00\x00"sv) || starts_with(start, "\x00\x00\xFE\xFF"sv)) return "UTF-32";
    if (starts_with(start, "\xFF\xFE"sv) || starts_with(start, "\xFE\xFF"sv)) return "UTF-16";
    if (start.size() < 8) return nullptr;
    std::size_t nul_at[2] = {0, 0};
    for (std::size_t i = 0; i < start.size(); ++i) nul_at[i % 2] += start[i] == '\0';
    const std::size_t per_parity = start.size() / 2;
    for (int parity = 0; parity < 2; ++parity) {
        const bool mostly_nul = nul_at[parity] * 10 >= per_parity * 4;
        const bool other_clean = nul_at[1 - parity] * 20 <= per_parity;
        if (mostly_nul && other_clean) return "UTF-16";
    }
    return nullptr;
}

// Control characters other than the ASCII blanks (tab, LF, VT, FF, CR; some programs write VT
// for a line break inside a cell).
bool is_control_byte(unsigned char c) {
    if (c >= '\t' && c <= '\r') return false;
    return c < 0x20 || c == 0x7F;
}

[[noreturn]] void refuse_as_binary(const std::string& path, const std::string& evidence) {
    throw processing_error("The file " + quoted_path(path) + " is not a text report: its first bytes hold " +
                           "binary data (" + evidence + "). It may be another kind of file or an " +
                           "incomplete download; choose the report saved as CSV text.");
}

// The 1-based line on which byte `pos` stands.
std::size_t line_of(std::string_view text, std::size_t pos) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < pos && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
        } else if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (i < pos) ++line;
        }
    }
    return line;
}

}  // namespace

std::string not_utf8_message(const std::string& file_path, std::string_view text, std::size_t bad) {
    return "The file " + quoted_path(file_path) + " is not UTF-8 text: the first invalid byte is on line " +
           std::to_string(line_of(text, bad)) + " (byte offset " + std::to_string(bad) + ").";
}

void check_report_start(const std::string& file_path, std::string_view start, bool whole_file) {
    if (const char* encoding = wide_encoding_of(start))
        throw processing_error("The file " + quoted_path(file_path) + " is not UTF-8 text: it is " + encoding +
                               " text, which cannot be read. Save the report as CSV in UTF-8 and " +
                               "load it again.");

    // Data exports separate fields with one control character (U+001F, U+0001): the most
    // frequent control character is taken for such a delimiter and not counted.
    std::size_t per_control[0x80] = {};
    std::size_t first_control = std::string_view::npos;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const auto c = static_cast<unsigned char>(start[i]);
        if (c == 0) refuse_as_binary(file_path, "a NUL byte at byte offset " + std::to_string(i));
        if (is_control_byte(c)) {
            if (first_control == std::string_view::npos) first_control = i;
            ++per_control[c];
        }
    }
    std::size_t controls = 0;
    std::size_t most = 0;
    for (std::size_t n : per_control) {
        controls += n;
        most = std::max(most, n);
    }
    if (controls - most > 3 && (controls - most) * 20 > start.size())
        refuse_as_binary(file_path, std::to_string(controls) + " control characters in its first " +
                                        std::to_string(start.size()) + " bytes, the first at byte offset " +
                                        std::to_string(first_control));

    const std::size_t bad = find_invalid_utf8(start);
    if (bad == std::string_view::npos) return;
    // A sequence that only the end of `start` cuts short may be whole in the file.
    const bool maybe_cut = !whole_file && bad + 4 > start.size();
    if (!maybe_cut) throw processing_error(not_utf8_message(file_path, start, bad));
}

}  // namespace vantoro
