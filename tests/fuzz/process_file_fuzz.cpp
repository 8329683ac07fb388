// The whole processing of arbitrary files: process_file must return a consistent bundle or
// throw processing_error with a message, never crash, hang or leak.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "processing/result_bundle.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

void check_table(const vantoro::report_table& table) {
    if (table.names.size() != table.columns.size()) std::abort();
    for (const vantoro::column& col : table.columns)
        if (col.size() != table.row_count()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantoro;
    const std::string& path = fuzz::write_scratch(data, size);
    try {
        const result_bundle bundle = process_file(path);
        check_table(bundle.df_cleaned);
        check_table(bundle.store_summary);
        check_table(bundle.detail_ext);
        check_table(bundle.region);
        if (bundle.dropped_rows < 0) std::abort();
        // Kept rows all carry both numbers.
        const column& units = bundle.df_cleaned["Units of Sold"];
        const column& royalty = bundle.df_cleaned["Final Royalty"];
        for (std::size_t row = 0; row < bundle.df_cleaned.row_count(); ++row)
            if (std::isnan(units.number(row)) || std::isnan(royalty.number(row))) std::abort();
    } catch (const processing_error& e) {
        if (e.what()[0] == '\0') std::abort();
    }
    return 0;
}
