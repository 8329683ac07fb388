// Readable reasons and figures for export failure messages.
#pragma once

#include <cstdint>
#include <string>

namespace vantoro {

// The reason an errno value gives, in words a user recognises first: ENOSPC reads
// "disk full (No space left on device)", EFBIG "file size limit reached (File too large)",
// EDQUOT "disk quota exceeded (...)"; any other value its strerror text.
std::string errno_reason(int err);

// A count as messages show it, with thousands separators: 1048575 reads "1,048,575".
std::string with_thousands(std::uint64_t n);

}  // namespace vantoro
