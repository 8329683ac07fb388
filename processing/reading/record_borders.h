// Where records start, found without splitting: the places a report's text can be cut so that
// several threads split its parts at once and meet exactly the records one thread would.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "processing/reading/record_splitter.h"

namespace vantoro {

// For each of `targets` (ascending positions in [begin, end]), the first position at or after
// it where a record starts when text[begin, end) is split by record_splitter from `begin` (itself
// a record start); `end` when no record starts there. A record starts after a line end outside
// quoted fields; a quote opens a quoted field only as the first character of a field, a quote
// inside a quoted field is closed by a quote not followed by another, and quotes elsewhere are
// text, exactly as the splitter reads them. Only the quotes and the line ends near the targets
// are looked at, so a text with few quotes is crossed at the speed of memchr.
std::vector<std::size_t> record_borders(std::string_view text, std::size_t begin, std::size_t end,
                                        const utf8_delimiter& delimiter, const std::vector<std::size_t>& targets);

}  // namespace vantoro
