// A workbook whose worksheet part is arbitrary bytes, read with an inflating step the input
// chooses (down to one byte): the sheet reader must either give a consistent table or throw
// processing_error, never crash, hang or read out of bounds.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "processing/reading/csv_reader.h"
#include "processing/reading/zip_part_reader.h"
#include "processing/unicode_text.h"
#include "tests/fuzz/fuzz_file.h"

namespace {

void write_workbook(const std::string& path, std::string_view sheet) {
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string package = "http://schemas.openxmlformats.org/package/2006/";
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml", "<Types xmlns=\"" + package + "content-types\"/>"},
        {"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + rels +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook><workbookPr date1904=\"1\"/><sheets><sheet name=\"S\" sheetId=\"1\" "
                            "r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"" + rels + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rels + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + rels + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", "<sst><si><t>Store Name</t></si><si><r><t>Final</t></r><r><t> Royalty</t></r></si>"
                                 "<si><t>a,\"b\"\nc</t></si></sst>"},
        {"xl/styles.xml", "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"mmm yy\"/></numFmts>"
                          "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/>"
                          "</cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml", std::string(sheet)},
    };
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) std::abort();
    for (const auto& [name, bytes] : parts) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 1, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            std::abort();
    }
    if (zipClose(zip, nullptr) != ZIP_OK) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantoro;
    if (size == 0) return 0;
    set_zip_inflate_step_for_tests(1 + data[0] % 32);
    const std::string& path = fuzz::scratch_path();
    write_workbook(path, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        const report_read read = read_report(path, read_settings{});
        const report_table& table = read.table;
        if (table.names.size() != table.columns.size()) std::abort();
        for (const column& col : table.columns) {
            if (col.size() != table.row_count()) std::abort();
            for (const text_cell& cell : col.cells()) {
                if (cell.is_missing()) continue;
                if (std::size_t(cell.offset) + cell.length > col.store()->size()) std::abort();
                if (find_invalid_utf8(col.text_of(cell)) != std::string_view::npos) std::abort();
            }
        }
    } catch (const processing_error&) {
        // A clear refusal is a correct answer for bad bytes.
    }
    return 0;
}
