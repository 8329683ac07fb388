// Delimiter detection and reading on arbitrary bytes: both must either succeed with a
// consistent table or throw processing_error, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "processing/reading/csv_reader.h"
#include "processing/reading/delimiter_detection.h"
#include "processing/unicode_text.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_table_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantoro;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The in-memory path of detection: the sample, the sniffer and the fallback.
    const std::string sample = delimiter_sample(bytes);
    if (!sample.empty() && find_invalid_utf8(sample) != std::string_view::npos) std::abort();
    if (const auto sniffed = sniff_delimiter(sample)) {
        const char c = *sniffed;
        if (c == '"' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            std::abort();
    }
    (void)fallback_delimiter(sample);

    const std::string& path = fuzz::write_scratch(data, size);
    try {
        const char32_t delimiter = detect_delimiter(path);
        const report_table table = read_report(path, delimiter);
        // Every column is text, as long as the table, and every present cell lies inside its store.
        fuzz::check_table(table);
        for (const column& col : table.columns)
            if (!col.is_text()) std::abort();
    } catch (const processing_error&) {
        // A clear refusal is a correct answer for bad bytes.
    }
    return 0;
}
