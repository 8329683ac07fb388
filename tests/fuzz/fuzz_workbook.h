// A small XLSX workbook written to the fuzz scratch file with minizip, whose parts a target may
// replace with its input: a sheet that uses shared strings, date formats and the 1904 system, so
// that bytes in any part reach the code that reads it.
#pragma once

#include <zip.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vantoro::fuzz {

// The workbook's parts, by name, in the order they are written.
inline std::vector<std::pair<std::string, std::string>> workbook_parts() {
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string package = "http://schemas.openxmlformats.org/package/2006/";
    return {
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
        {"xl/worksheets/sheet1.xml",
         "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
         "<c r=\"C1\" t=\"inlineStr\"><is><t>Sales Period</t></is></c></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" s=\"3\"><v>1.5</v></c><c r=\"C2\" s=\"2\"><v>45000</v></c>"
         "</row><row r=\"3\"><c r=\"A3\" t=\"s\"><v>7</v></c><c r=\"B3\" s=\"9\"><v>2</v></c><c r=\"C3\" s=\"1\">"
         "<v>45001.5</v></c></row></sheetData></worksheet>"},
    };
}

// Writes `parts` as a zip archive at `path`; aborts when minizip fails, which is no finding.
inline void write_workbook(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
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

}  // namespace vantoro::fuzz
