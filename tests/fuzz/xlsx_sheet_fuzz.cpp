// A workbook whose worksheet part is arbitrary bytes, read with an inflating step the input
// chooses (down to one byte): the sheet reader must either give a consistent table or throw
// processing_error, never crash, hang or read out of bounds.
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
    if (size == 0) return 0;
    set_zip_inflate_step_for_tests(1 + data[0] % 32);
    const std::string& path = fuzz::scratch_path();
    auto parts = fuzz::workbook_parts();
    parts.back().second.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::write_workbook(path, parts);
    try {
        fuzz::check_table(read_report(path, read_settings{}).table);
    } catch (const processing_error&) {
        // A clear refusal is a correct answer for bad bytes.
    }
    return 0;
}
