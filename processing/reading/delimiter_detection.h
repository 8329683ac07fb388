// Guessing the field delimiter of a report from the start of the file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantoro {

// The number of characters (after decoding) that detection looks at.
inline constexpr std::size_t delimiter_sample_chars = 4096;

/// The field delimiter of the report at `file_path`.
///
/// Reads the first 4096 characters of the file, decoded leniently (a file in UTF-16 or one that is
/// not UTF-8 is decoded as a load decodes it; otherwise invalid UTF-8 is dropped, a byte-order
/// mark skipped, CR and CRLF become LF), and asks sniff_delimiter(). When it cannot
/// decide, the fallback applies: tab if the sample holds a tab, else ';' if it holds one, else
/// ','. Throws processing_error naming the file and the reason when it cannot be opened or read.
char32_t detect_delimiter(const std::string& file_path);

/// The delimiter of a report whose text (UTF-8, from its first character) starts with `text`:
/// sniff_delimiter() of its sample, or the fallback. Only the first few kilobytes are read.
char32_t detect_delimiter_in(std::string_view text);

/// The sample detect_delimiter() looks at: up to 4096 characters from the start of the file's
/// bytes, decoded as described there.
std::string delimiter_sample(std::string_view file_start);

/// The delimiter (a code point) that makes `sample` (UTF-8 text with LF line ends) read as the
/// most regular table of typed-looking values, or nullopt when no candidate is convincing.
/// Candidates are the four usual delimiters (',' ';' tab '|'), any other character that occurs
/// on most lines and is neither a letter, a digit, a quote character nor white space (ASCII
/// punctuation, symbols such as '§' or '¦', control characters such as U+001F), and a blank for
/// clearly blank-separated tables.
/// When nothing splits, the sample holds neither a tab nor ';', and commas occur in the records
/// below a comma-free first record, the sample is one column whose values hold commas: the
/// result is then one_column_delimiter(sample), a character the sample does not hold, so that
/// the file reads as one column.
/// A sample of exactly 4096 characters that does not end at a line end is taken as cut off by
/// the sample limit: its last record is not scored.
std::optional<char32_t> sniff_delimiter(std::string_view sample);

// The delimiter to use when sniff_delimiter() cannot decide.
char32_t fallback_delimiter(std::string_view sample);

// A delimiter that does not occur in `sample`: the information separators U+001F, U+001E,
// U+001D, U+001C first (text never holds them), then private-use code points.
char32_t one_column_delimiter(std::string_view sample);

}  // namespace vantoro
