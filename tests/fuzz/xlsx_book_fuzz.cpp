// A workbook one of whose parts other than the sheet (the package and workbook relationships,
// the workbook, the shared strings, the styles) is arbitrary bytes, read with an inflating step
// the input chooses: the reader must either give a consistent table or throw processing_error,
// never crash, hang or read out of bounds. The sheet uses shared strings (some past the table's
// end) and cell formats (some past the list's end).
#include <cstddef>
#include <cstdint>
#include <string>

#include "processing/reading/csv_reader.h"
#include "processing/reading/zip_part_reader.h"
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/fuzz_table_check.h"
#include "tests/fuzz/fuzz_workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantoro;
    if (size < 2) return 0;
    set_zip_inflate_step_for_tests(1 + data[0] % 32);
    auto parts = fuzz::workbook_parts();
    // Any part but the content types (never read) and the sheet (xlsx_sheet_fuzz's).
    const std::size_t replaced = 1 + data[1] % (parts.size() - 2);
    parts[replaced].second.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string& path = fuzz::scratch_path();
    fuzz::write_workbook(path, parts);
    try {
        fuzz::check_table(read_report(path, read_settings{}).table);
    } catch (const processing_error&) {
        // A clear refusal is a correct answer for bad bytes.
    }
    return 0;
}
