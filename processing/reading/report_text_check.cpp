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

// Bytes that no text report holds: NUL and the control characters other than the ASCII blanks
// (tab, LF, VT, FF, CR; some programs write VT for a line break inside a cell), the start-of-
// heading, start- and end-of-text characters (0x01-0x03, which data exports use as field and
// value separators) and the information separators 0x1C-0x1F (record and unit separators).
bool is_binary_byte(unsigned char c) {
    if (c == 0 || c == 0x7F) return true;
    if (c >= 0x01 && c <= 0x03) return false;
    if (c >= '\t' && c <= '\r') return false;
    if (c >= 0x1C && c <= 0x1F) return false;
    return c < 0x20;
}

// The kind of file whose signature `start` begins with, for the kinds a user may pick by
// mistake instead of a CSV report; nullptr for none. Only signatures that no text starts with
// are listed (short ones such as "MZ" or "BZh" could begin a title line; such files are full of
// NUL and control bytes and are refused for those).
const char* signature_of(std::string_view start) {
    using namespace std::string_view_literals;
    struct signature {
        std::string_view bytes;
        const char* kind;
    };
    static constexpr signature signatures[] = {
        {"PK\x03\x04"sv, "a ZIP archive or an Excel workbook"},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "an old Excel or Office document"},
        {"%PDF-"sv, "a PDF document"},
        {"\x89PNG\r\n\x1A\n"sv, "a PNG image"},
        {"\xFF\xD8\xFF"sv, "a JPEG image"},
        {"GIF87a"sv, "a GIF image"},
        {"GIF89a"sv, "a GIF image"},
        {"\x7F" "ELF"sv, "a program"},
        {"\x1F\x8B"sv, "a gzip archive"},
        {"\xFD" "7zXZ\x00"sv, "an xz archive"},
        {"7z\xBC\xAF\x27\x1C"sv, "a 7-Zip archive"},
        {"Rar!\x1A\x07"sv, "a RAR archive"},
        {"SQLite format 3\x00"sv, "an SQLite database"},
    };
    for (const signature& s : signatures)
        if (starts_with(start, s.bytes)) return s.kind;
    return nullptr;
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
    check_report_start(file_path, start, whole_file, text_encoding::utf8);
}

void check_report_start(const std::string& file_path, std::string_view start, bool whole_file,
                        text_encoding encoding) {
    using namespace std::string_view_literals;
    if (starts_with(start, "\xFF\xFE\x00\x00"sv) || starts_with(start, "\x00\x00\xFE\xFF"sv))
        throw processing_error("The file " + quoted_path(file_path) + " is not UTF-8 text: it is UTF-32 " +
                               "text, which cannot be read. Save the report as CSV in UTF-8 and load it again.");
    if (const char* kind = signature_of(start))
        refuse_as_binary(file_path, std::string("it starts like ") + kind);
    // UTF-16 text is half NUL bytes; it is decoded, not judged byte by byte.
    if (encoding == text_encoding::utf16) return;
    if (looks_like_utf16(start))
        throw processing_error("The file " + quoted_path(file_path) + " is not UTF-8 text: it is UTF-16 text. " +
                               "Choose UTF-16 or Auto in the Encoding list, or save the report as CSV in " +
                               "UTF-8, and load it again.");

    // A text report may hold a stray NUL or control character inside a field; binary data holds
    // them everywhere. A report whose fields are split by one control character has it on every
    // line: the most frequent one is taken for such a delimiter and not counted.
    std::size_t per_byte[0x80] = {};
    std::size_t first_binary = std::string_view::npos;
    std::size_t nuls = 0;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const auto c = static_cast<unsigned char>(start[i]);
        if (c < 0x80 && is_binary_byte(c)) {
            if (first_binary == std::string_view::npos) first_binary = i;
            ++per_byte[c];
            nuls += c == 0;
        }
    }
    std::size_t binary = 0;
    std::size_t most = 0;
    for (std::size_t n : per_byte) {
        binary += n;
        most = std::max(most, n);
    }
    // Shares are taken over a few kilobytes at least: in a short report (or a short start) a
    // handful of stray bytes inside fields is no share of anything.
    const std::size_t judged = std::max(start.size(), text_check_bytes);
    if (nuls > 3 && nuls * 64 > judged)
        refuse_as_binary(file_path, std::to_string(nuls) + " NUL bytes in its first " + std::to_string(start.size()) +
                                        " bytes, the first at byte offset " + std::to_string(first_binary));
    if (binary - most > 3 && (binary - most) * 20 > judged)
        refuse_as_binary(file_path, std::to_string(binary) + " control characters in its first " +
                                        std::to_string(start.size()) + " bytes, the first at byte offset " +
                                        std::to_string(first_binary));

    if (encoding != text_encoding::utf8) return;
    const std::size_t bad = find_invalid_utf8(start);
    if (bad == std::string_view::npos) return;
    // A sequence that only the end of `start` cuts short may be whole in the file.
    const bool maybe_cut = !whole_file && bad + 4 > start.size();
    if (!maybe_cut) throw processing_error(not_utf8_message(file_path, start, bad));
}

}  // namespace vantoro
