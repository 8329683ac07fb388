// Readable reasons for system errors.
#include "export/failure_reasons.h"

#include <cerrno>
#include <cstring>

namespace vantoro {

std::string errno_reason(int err) {
    // Copied at once, since strerror may reuse its buffer on a later call.
    const std::string system_text = std::strerror(err);
    switch (err) {
        case ENOSPC: return "disk full (" + system_text + ")";
        case EDQUOT: return "disk quota exceeded (" + system_text + ")";
        case EFBIG: return "file size limit reached (" + system_text + ")";
        default: return system_text;
    }
}

std::string with_thousands(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, this one included, are a multiple of
        // three: 1048575 gets them at i = 1 and 4. Without i > 0, 123456 would start with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace vantoro
