// The header line of a report file as text, read apart from a load: what a failed load's message
// looks at to tell whether another delimiter would have split the file better.
#pragma once

#include <cstddef>
#include <string>

#include "processing/load_options.h"

namespace vantoro {

/// The header line of the file at `path` read with `options`' encoding (detected when it names
/// none) as UTF-8, without its line end: line options.header_line when it is set, otherwise the
/// first line that is not blank. Only the first `max_bytes` of the file are read; a line cut by
/// that bound is returned as far as it goes. Empty when the file cannot be read or has no such
/// line.
std::string header_line_text(const std::string& path, const load_options& options, std::size_t max_bytes = 65536);

}  // namespace vantoro
