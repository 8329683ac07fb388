// Process-wide signal settings that let an export fail cleanly instead of killing the program.
#pragma once

namespace vantoro {

// Ignores SIGXFSZ, which the kernel sends when a write passes the file-size limit (ulimit -f)
// and whose default action ends the process on the spot, leaving a half-written temporary file.
// Ignored, the write fails with EFBIG instead and the export reports "File too large".
// Call once at start-up, before any export; it changes the whole process.
void prepare_export_signals();

}  // namespace vantoro
