// The first look at a report file: is it UTF-8 text at all? A file that is not (a program, an
// image, an archive, a broken download of NUL bytes, a UTF-16 export) is refused from its first
// few kilobytes, before the whole file is read or any memory of its size is taken.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "processing/reading/text_encoding.h"

namespace vantoro {

// How many bytes from the start of a file the check looks at.
inline constexpr std::size_t text_check_bytes = 4096;

/// Refuses `start`, the first bytes of the report at `file_path` (all of it when `whole_file`),
/// when it is not text that `encoding` can read. Throws processing_error naming the file when:
/// - it starts with a UTF-32 byte-order mark;
/// - it starts with the signature of an archive, a workbook, a document, an image, a program or
///   a database ("is not a text report ...");
/// - (unless `encoding` is UTF-16) its bytes alternate between NUL and text as UTF-16 text
///   without a mark does ("is not UTF-8 text: it is UTF-16 text ...");
/// - (unless `encoding` is UTF-16) more than one byte in 64 is NUL, or more than one byte in 20
///   is a control character that text never holds (not counting the most frequent one, which
///   may be the delimiter, nor tab, line ends, 0x01-0x03 and the information separators
///   0x1C-0x1F), the shares taken over text_check_bytes even when `start` is shorter (a whole
///   short file): a stray NUL or control character inside a field is text, and so are a handful
///   of them in a short report;
/// - `encoding` is UTF-8 and `start` holds a byte that is not valid UTF-8 (the message of
///   not_utf8_message()). A sequence cut off by the end of `start` is left to the reader.
/// Only `start` is examined, so the cost does not depend on the file's size.
void check_report_start(const std::string& file_path, std::string_view start, bool whole_file,
                        text_encoding encoding);
/// The same for a report that must be UTF-8.
void check_report_start(const std::string& file_path, std::string_view start, bool whole_file);

/// "The file 'P' is not UTF-8 text: the first invalid byte is on line L (byte offset N)."
/// for the invalid byte at `bad` in `text` (the file from its first byte); CR, LF and CRLF each
/// end one line.
std::string not_utf8_message(const std::string& file_path, std::string_view text, std::size_t bad);

}  // namespace vantoro
