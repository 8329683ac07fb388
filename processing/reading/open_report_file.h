// Opening a report file for reading, shared by delimiter detection and the reader.
#pragma once

#include <string>

namespace vantoro {

/// Opens `file_path` read-only and returns its descriptor, which the caller closes.
///
/// Only regular files are reports. The file is opened without blocking, so a named pipe that no
/// program writes to cannot freeze a load, and anything that is not a regular file (a folder, a
/// pipe, a socket, a device such as /dev/zero that never ends) is refused before a byte is read.
/// Throws processing_error naming the file and the reason.
int open_report_file(const std::string& file_path);

}  // namespace vantoro
