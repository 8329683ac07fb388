// The first look at a report file: is it UTF-8 text at all? A file that is not (a program, an
// image, an archive, a broken download of NUL bytes, a UTF-16 export) is refused from its first
// few kilobytes, before the whole file is read or any memory of its size is taken.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantoro {

// How many bytes from the start of a file the check looks at.
inline constexpr std::size_t text_check_bytes = 4096;

/// Refuses `start`, the first bytes of the report at `file_path` (all of it when `whole_file`),
/// unless it looks like UTF-8 text. Throws processing_error naming the file when:
/// - it starts with a UTF-16 or UTF-32 byte-order mark, or its bytes alternate between NUL and
///   text as UTF-16 text without a mark does ("is not UTF-8 text: it is UTF-16 text ...");
/// - it holds a NUL byte, or more than one byte in 20 (and more than three) is a control
///   character other than tab, line feed, vertical tab, form feed and carriage return
///   ("is not a text report ...");
/// - it holds a byte that is not valid UTF-8 (the message of not_utf8_message()). A sequence
///   cut off by the end of `start` is left to the reader, which sees the whole file.
/// Only `start` is examined, so the cost does not depend on the file's size.
void check_report_start(const std::string& file_path, std::string_view start, bool whole_file);

/// "The file 'P' is not UTF-8 text: the first invalid byte is on line L (byte offset N)."
/// for the invalid byte at `bad` in `text` (the file from its first byte); CR, LF and CRLF each
/// end one line.
std::string not_utf8_message(const std::string& file_path, std::string_view text, std::size_t bad);

}  // namespace vantoro
