// The fixed and nearly fixed parts of a workbook, as the workbook library wrote them.
#include "export/workbook_parts.h"

#include "export/sheet_xml.h"

namespace vantoro {

namespace {

// Builds the XML text of a workbook's package parts, all in memory: nothing here opens a file or
// compresses data. Parts that depend on sheets, names or time are assembled into a new string,
// while the constant ones are returned as views of static text. The parts refer to one another by
// sheet position, so the content types, the relationships, the workbook part and the member names
// must be made from the same sheets in the same order. A worksheet comes in two halves, head and
// tail, with the rows to be placed between them.
constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view relationships_open =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// Prefix that append_relation puts before a short type such as "styles". The core-properties
// relationship lies under a different prefix, which is why package_relations_xml spells its types
// out in full.
constexpr std::string_view relation_types = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A sheet name as XML text or attribute value.
std::string escaped(const std::string& text) {
    // Each input character is looked at once, so the ampersand of an entity just written is not
    // escaped again: A&B<1 becomes A&amp;B&lt;1. Bytes of multi-byte UTF-8 characters match none
    // of the cases and pass through unchanged. So do apostrophes, so an attribute holding the
    // result must be quoted with double quotes.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// `type` is only the last part of the type address, and `target` is relative to the folder of the
// part that owns the relationships. Neither is escaped, so both must already be valid attribute
// text.
void append_relation(std::string& out, std::size_t id, std::string_view type, std::string_view target) {
    out.append("<Relationship Id=\"rId").append(std::to_string(id)).append("\" Type=\"");
    out.append(relation_types).append(type).append("\" Target=\"").append(target).append("\"/>");
}

}  // namespace

// Turns a 0-based index into a 1-based member name: index 0 gives xl/worksheets/sheet1.xml.
// workbook_relations_xml builds the same numbering itself, relative to xl/, so a change of naming
// has to be made in both.
std::string worksheet_part_name(std::size_t index) {
    return "xl/worksheets/sheet" + std::to_string(index + 1) + ".xml";
}

// Ends exactly where the first row belongs. The matching tail must be asked for with the same
// `extent.empty`, or the sheetData element is closed twice or not at all.
std::string worksheet_head_xml(const sheet_extent& extent, bool selected) {
    std::string out(declaration);
    out.append(
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><dimension ref=\"");
    // An empty extent still needs a reference, so A1 stands in and the row and column fields are
    // not read.
    if (extent.empty) {
        out.append("A1");
    } else {
        append_cell_reference(out, extent.first_row, extent.first_col);
        // A single cell is written as one reference without a colon; anything larger gets both
        // corners, as in A1:C10.
        if (extent.first_row != extent.last_row || extent.first_col != extent.last_col) {
            out.push_back(':');
            append_cell_reference(out, extent.last_row, extent.last_col);
        }
    }
    out.append("\"/><sheetViews><sheetView ");
    if (selected) out.append("tabSelected=\"1\" ");
    out.append("workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>");
    // With no rows the element closes itself here, and the tail then leaves out its closing tag.
    out.append(extent.empty ? "<sheetData/>" : "<sheetData>");
    return out;
}

std::string_view worksheet_tail_xml(const sheet_extent& extent) {
    static constexpr std::string_view margins =
        "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
        "footer=\"0.3\"/></worksheet>";
    // For an empty sheet the view starts 12 characters in, just past </sheetData>. Both results
    // point into static text, so they outlive the call.
    return extent.empty ? margins.substr(std::string_view("</sheetData>").size()) : margins;
}

std::string content_types_xml(std::size_t sheet_count) {
    std::string out(declaration);
    out.append(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/docProps/app.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/theme/theme1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>");
    // The default for xml is plain application/xml, so each worksheet needs its own override. Part
    // names here start at the package root, hence the slash that worksheet_part_name does not
    // give.
    for (std::size_t i = 0; i < sheet_count; ++i) {
        out.append("<Override PartName=\"/").append(worksheet_part_name(i));
        out.append("\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>");
    }
    out.append("</Types>");
    return out;
}

std::string_view package_relations_xml() {
    static constexpr std::string_view rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
        "core-properties\" Target=\"docProps/core.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";
    return rels;
}

std::string workbook_relations_xml(std::size_t sheet_count) {
    std::string out(declaration);
    out.append(relationships_open);
    // Sheets take the first ids because workbook_xml refers to sheet i as rId(i+1). Theme and
    // styles follow: with 3 sheets they are rId4 and rId5. Placing anything before the sheets
    // would make the workbook point at the wrong parts.
    for (std::size_t i = 0; i < sheet_count; ++i)
        append_relation(out, i + 1, "worksheet", "worksheets/sheet" + std::to_string(i + 1) + ".xml");
    append_relation(out, sheet_count + 1, "theme", "theme/theme1.xml");
    append_relation(out, sheet_count + 2, "styles", "styles.xml");
    out.append("</Relationships>");
    return out;
}

std::string workbook_xml(const std::vector<std::string>& sheet_names) {
    std::string out(declaration);
    out.append(
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
        "<workbookPr defaultThemeVersion=\"124226\"/><bookViews><workbookView xWindow=\"240\" yWindow=\"15\" "
        "windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews><sheets>");
    for (std::size_t i = 0; i < sheet_names.size(); ++i) {
        // One number serves as both sheetId and relationship id; the latter must match what
        // workbook_relations_xml wrote for the same position. The order of the names is also the
        // order of the tabs.
        const std::string id = std::to_string(i + 1);
        out.append("<sheet name=\"").append(escaped(sheet_names[i])).append("\" sheetId=\"").append(id);
        out.append("\" r:id=\"rId").append(id).append("\"/>");
    }
    // fullCalcOnLoad asks the spreadsheet program to recalculate formulas when it opens the
    // workbook.
    out.append("</sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>");
    return out;
}

std::string_view styles_xml() {
    // The single cellXfs entry is format 0, which a cell without a style index uses, so a cell may
    // name no other index unless an entry is added. Each count attribute must be kept in step with
    // the elements it counts.
    static constexpr std::string_view styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts count=\"1\"><font>"
        "<sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/>"
        "</font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
        "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/>"
        "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\" "
        "defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
    return styles;
}

std::string core_properties_xml(std::time_t created) {
    std::tm utc{};
    ::gmtime_r(&created, &utc);
    // A stamp with a four-digit year takes 20 characters and the terminating null, so it fits. The
    // Z is literal text and holds true because the time was broken down as UTC: 0 gives
    // 1970-01-01T00:00:00Z.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string out(declaration);
    out.append(
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy><dcterms:created xsi:type=\"dcterms:W3CDTF\">");
    out.append(stamp).append("</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">");
    // Created and modified share one stamp, so the output depends on `created` alone.
    out.append(stamp).append("</dcterms:modified></cp:coreProperties>");
    return out;
}

std::string app_properties_xml(const std::vector<std::string>& sheet_names) {
    // Used twice below, as the number shown under the Worksheets heading and as the size of the
    // title list; the two must agree. The fixed size of 2 before them counts the heading and its
    // number, not sheets.
    const std::string count = std::to_string(sheet_names.size());
    std::string out(declaration);
    out.append(
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
        "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
        "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>"
        "</vt:variant><vt:variant><vt:i4>");
    out.append(count).append("</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"");
    out.append(count).append("\" baseType=\"lpstr\">");
    // Names go through the same escaping and order as in workbook_xml, so both parts list the same
    // titles.
    for (const std::string& name : sheet_names) out.append("<vt:lpstr>").append(escaped(name)).append("</vt:lpstr>");
    out.append(
        "</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate><SharedDoc>false"
        "</SharedDoc><HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</AppVersion></Properties>");
    return out;
}

}  // namespace vantoro
