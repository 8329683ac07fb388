/*
 * Gathers what is needed before the sheets of an XLSX archive can be read: their names and parts,
 * the date origin, how each cell format shows numbers, and the shared strings. The path starts at
 * the archive's root relationships, which lead to the workbook part, whose own relationships then
 * lead to sheets, styles and strings. Small parts go through a tag scanner working on the whole
 * text, while shared strings have their own loop that keeps an unfinished piece in its buffer
 * until the next step arrives. Parts absent from the archive are passed over where a link names
 * them.
 */
#include "processing/reading/xlsx_book.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>

#include "processing/reading/xml_scan.h"

// The workbook, its relationships and its styles are small parts, read whole; the shared
// strings (a million of them in a large statement) are read a step at a time. The sheets' cells
// are read by xlsx_sheet_reader, not here: liborcus read them too slowly (see there).
namespace vantoro {

namespace {

// Calls `visit(local_name, tag, tag_end)` for each start tag (and empty-element tag) of `xml`.
void for_each_start_tag(std::string_view xml,
                        const std::function<void(std::string_view, const char*, const char*)>& visit) {
    // `p` stands at the next place to search. A tag or comment that is not closed ends the scan,
    // and what was visited before it stands.
    const char* p = xml.data();
    const char* const end = p + xml.size();
    while (true) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (p == nullptr || p + 1 >= end) return;
        // Comments are skipped as a whole, because a '<' or '>' inside one would otherwise be
        // taken for a tag.
        if (p[1] == '!' && end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
            constexpr std::string_view comment_end = "-->";
            const char* close = std::search(p + 4, end, comment_end.begin(), comment_end.end());
            if (close == end) return;
            p = close + 3;
            continue;
        }
        const char* tag_end = xml_tag_end(p, end);
        if (tag_end == nullptr) return;
        if (p[1] != '/' && p[1] != '?' && p[1] != '!') visit(xml_local_name(p, tag_end), p, tag_end);
        p = tag_end + 1;
    }
}

// A missing attribute and an empty one both give an empty string, so callers cannot tell them
// apart.
std::string attribute_text(const char* tag, const char* tag_end, std::string_view name) {
    std::string out;
    if (const auto raw = xml_attribute(tag, tag_end, name)) append_xml_text(out, *raw);
    return out;
}

// The whole text has to be a number: "14" gives 14, while "14x", "-1", an empty text or one too
// large for size_t gives `fallback`.
std::size_t number_or(std::string_view text, std::size_t fallback) {
    std::size_t value = fallback;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// The part a relationship of the part in `folder` ("xl/") leads to: "worksheets/sheet1.xml" is
// "xl/worksheets/sheet1.xml", "/xl/styles.xml" is "xl/styles.xml", "../x.xml" is "x.xml".
std::string resolved_target(std::string folder, std::string_view target) {
    // Each "../" takes one folder off the end, slash included: "xl/worksheets/" is cut to
    // "xl/worksheets" and then to "xl/". Once the folder is empty, further "../" change nothing.
    if (target.starts_with('/')) return std::string(target.substr(1));
    while (target.starts_with("../")) {
        target.remove_prefix(3);
        if (!folder.empty()) folder.pop_back();
        const std::size_t slash = folder.rfind('/');
        folder.resize(slash == std::string::npos ? 0 : slash + 1);
    }
    return folder + std::string(target);
}

struct relationship {
    std::string type;  // the last word of its type: "worksheet", "sharedStrings", "styles"
    std::string target;
};

// Relationships of a part, by their id. They lie in a "_rels" folder beside it: "xl/workbook.xml"
// has "xl/_rels/workbook.xml.rels", and an empty `part` gives "_rels/.rels", the archive's own. If
// an id occurs twice, the later one stays.
std::unordered_map<std::string, relationship> read_relationships(zip_archive& archive, const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    std::unordered_map<std::string, relationship> out;
    const std::string xml = archive.read_whole(folder + "_rels/" + file + ".rels");
    for_each_start_tag(xml, [&](std::string_view name, const char* tag, const char* tag_end) {
        // External targets lie outside the archive, so they cannot name a part of it.
        if (name != "Relationship" || attribute_text(tag, tag_end, "TargetMode") == "External") return;
        std::string type = attribute_text(tag, tag_end, "Type");
        // The type is a URI; keeping its last segment makes the comparison independent of the
        // namespace before it.
        if (const std::size_t last = type.rfind('/'); last != std::string::npos) type.erase(0, last + 1);
        out[attribute_text(tag, tag_end, "Id")] =
            relationship{std::move(type), resolved_target(folder, attribute_text(tag, tag_end, "Target"))};
    });
    return out;
}

// Which cell formats show dates: a cell format (an <xf> of <cellXfs>) names its number format by
// id, either one of the workbook's own (<numFmt>) or a built-in one.
std::vector<number_shown> read_cell_formats(std::string_view xml) {
    // Filled from <numFmt> before the cell formats look ids up in it, which relies on the styles
    // part listing number formats ahead of <cellXfs>.
    std::unordered_map<std::size_t, number_shown> own;
    std::vector<number_shown> formats;
    bool in_cell_formats = false;
    const char* const end = xml.data() + xml.size();
    // <cellXfs> ends where </cellXfs> stands; its <xf> are the cell formats (those of
    // <cellStyleXfs> are the named styles').
    const char* cell_formats_end = end;
    for_each_start_tag(xml, [&](std::string_view name, const char* tag, const char* tag_end) {
        // The scanner does not report end tags, so the end of the list is recognised by position.
        if (in_cell_formats && tag > cell_formats_end) in_cell_formats = false;
        if (name == "numFmt") {
            const std::size_t id = number_or(attribute_text(tag, tag_end, "numFmtId"), SIZE_MAX);
            if (id != SIZE_MAX) own[id] = number_format_shows(attribute_text(tag, tag_end, "formatCode"));
        } else if (name == "cellXfs") {
            // An empty <cellXfs/> has no end tag to look for and holds no formats.
            in_cell_formats = tag_end[-1] != '/';
            const std::string_view rest(tag_end, static_cast<std::size_t>(end - tag_end));
            // Searching without "</" also finds an end tag with a namespace prefix, such as
            // </x:cellXfs>.
            const std::size_t close = rest.find("cellXfs>");
            cell_formats_end = close == std::string_view::npos ? end : tag_end + close;
        } else if (name == "xf" && in_cell_formats) {
            // Cells refer to a format by its position, so each <xf> must add one entry, even when
            // its id is missing and counts as 0. The workbook's own definition goes first: id 164
            // defined as "yyyy-mm-dd" gives day, while 17 without a definition gives the built-in
            // month.
            const std::size_t id = number_or(attribute_text(tag, tag_end, "numFmtId"), 0);
            const auto found = own.find(id);
            formats.push_back(found != own.end() ? found->second : builtin_number_format_shows(id));
        }
    });
    return formats;
}

// The text of each <si> of the shared strings part: the text of its <t> elements, leaving out
// those of phonetic guides (<rPh>).
void read_shared_strings(zip_archive& archive, const std::string& part, shared_string_table& table,
                         work_progress* progress) {
    zip_part_reader reader(archive, part);
    std::string buffer;
    std::size_t consumed = 0;
    bool more = true;
    bool in_text = false;
    int phonetic = 0;
    std::string current;
    // Each round handles the complete pieces in the buffer, drops them and reads on. `in_text`,
    // `phonetic` and `current` live outside the loop because a string may span several rounds.
    while (true) {
        const char* p = buffer.data() + consumed;
        const char* const end = buffer.data() + buffer.size();
        while (p < end) {
            if (*p != '<') {
                const char* next = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
                // The run of text may go on in the next step, and cutting it here could split an
                // entity such as &amp;, so it waits for its closing '<'.
                if (next == nullptr) {
                    if (!more) p = end;
                    break;
                }
                if (in_text && phonetic == 0)
                    append_xml_text(current, std::string_view(p, static_cast<std::size_t>(next - p)));
                p = next;
                continue;
            }
            // A markup start this short could be a cut-off "<![CDATA[", which takes 9 bytes to
            // recognise. At the end of the part nothing more can come, so it is handled as it is.
            if (more && end - p < 12) break;
            if (p + 1 < end && p[1] == '!') {
                const bool data = end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0;
                const char* close =
                    data ? std::search(p + 9, end, "]]>", "]]>" + 3) : std::search(p, end, "-->", "-->" + 3);
                if (close == end) {
                    if (!more) p = end;
                    break;
                }
                // CDATA holds its characters literally, so they are copied without the entity
                // handling ordinary text gets.
                if (data && in_text && phonetic == 0) current.append(p + 9, close);
                p = close + 3;
                continue;
            }
            const char* tag_end = xml_tag_end(p, end);
            if (tag_end == nullptr) {
                if (!more) p = end;
                break;
            }
            const std::string_view name = xml_local_name(p, tag_end);
            const bool closing = p[1] == '/', empty = tag_end[-1] == '/';
            // An empty <si/> still adds an empty string, since cells name strings by position and
            // a gap would shift all later ones. Opening and closing tags both reset the state, so
            // nothing leaks from one string into the next.
            if (name == "si") {
                if (closing || empty) table.add(current);
                current.clear();
                in_text = false;
                phonetic = 0;
            } else if (name == "t") {
                // <t/> has no end tag, so it must not switch text on.
                in_text = !closing && !empty;
            } else if (name == "rPh" && !empty) {
                phonetic += closing ? -1 : 1;
            } else if (name == "sst" && !closing) {
                table.reserve(number_or(attribute_text(p, tag_end, "uniqueCount"), 0));
            }
            p = tag_end + 1;
        }
        // The offset is taken before the erase, which makes `p` and `end` invalid; the next round
        // sets them anew. After the last step the loop runs once more with `more` false, to finish
        // what was still waiting.
        consumed = static_cast<std::size_t>(p - buffer.data());
        if (!more) break;
        buffer.erase(0, consumed);
        consumed = 0;
        check_cancelled(progress);
        more = reader.read_step(buffer);
    }
}

}  // namespace

xlsx_book read_xlsx_book(zip_archive& archive, work_progress* progress) {
    xlsx_book book;
    // This usual place is kept when the root relationships name no office document present in the
    // archive.
    std::string workbook_part = "xl/workbook.xml";
    for (const auto& [id, link] : read_relationships(archive, ""))
        if (link.type == "officeDocument" && archive.has_part(link.target)) workbook_part = link.target;
    const auto links = read_relationships(archive, workbook_part);

    const std::string workbook = archive.read_whole(workbook_part);
    for_each_start_tag(workbook, [&](std::string_view name, const char* tag, const char* tag_end) {
        if (name == "workbookPr") {
            // Here serial 0 is 1904-01-01, so serial 1 is 1904-01-02. Without the flag the book
            // keeps its default origin.
            const std::string system = attribute_text(tag, tag_end, "date1904");
            if (system == "1" || system == "true") book.origin = date_origin{1904, 1, 1};
        } else if (name == "sheet") {
            xlsx_book::sheet sheet;
            sheet.name = attribute_text(tag, tag_end, "name");
            const auto link = links.find(attribute_text(tag, tag_end, "id"));
            // A sheet that is no worksheet (a chart sheet, say), or whose part is absent, stays in
            // the list with an empty `part`, so that places still match the workbook's order.
            if (link != links.end() && link->second.type == "worksheet" && archive.has_part(link->second.target))
                sheet.part = link->second.target;
            book.sheets.push_back(std::move(sheet));
        }
    });
    // The map gives its links in no fixed order, which does no harm: styles and shared strings
    // fill separate fields and do not depend on each other.
    for (const auto& [id, link] : links) {
        if (link.type == "styles" && archive.has_part(link.target))
            book.formats = read_cell_formats(archive.read_whole(link.target));
        else if (link.type == "sharedStrings" && archive.has_part(link.target))
            read_shared_strings(archive, link.target, book.shared_strings, progress);
    }
    return book;
}

}  // namespace vantoro
