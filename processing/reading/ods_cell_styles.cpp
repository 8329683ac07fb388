#include "processing/reading/ods_cell_styles.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <string_view>

#include "processing/reading/xml_scan.h"
#include "processing/reading/zip_part_reader.h"

namespace vantoro {

namespace {

// content.xml's styles come before its sheets; this much of it is looked at, at most, for them.
constexpr std::size_t styles_scan_limit = std::size_t{64} << 20;

// Where the element "<PREFIX:body" starts in `xml` (looking from `from`), or npos.
std::size_t body_start(std::string_view xml, std::size_t from) {
    for (std::size_t at = xml.find(":body", from); at != std::string_view::npos; at = xml.find(":body", at + 1)) {
        const std::size_t after = at + 5;
        if (after < xml.size() && xml[after] != '>' && xml[after] != ' ' && xml[after] != '\t' && xml[after] != '\n' &&
            xml[after] != '\r' && xml[after] != '/')
            continue;
        std::size_t start = at;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(xml[start - 1])) || xml[start - 1] == '_' ||
                             xml[start - 1] == '-' || xml[start - 1] == '.'))
            --start;
        if (start > 0 && start < at && xml[start - 1] == '<') return start - 1;
    }
    return std::string_view::npos;
}

std::string decoded(std::string_view raw) {
    std::string out;
    append_xml_text(out, raw);
    return out;
}

// The parts a date style shows, gathered from its child elements.
struct date_parts {
    bool day = false, month_or_year = false, time = false;

    void add(std::string_view element) {
        if (element == "day" || element == "day-of-week") day = true;
        else if (element == "month" || element == "year") month_or_year = true;
        else if (element == "hours" || element == "minutes" || element == "seconds") time = true;
    }
    number_shown shown() const {
        if (day) return time ? number_shown::day_and_time : number_shown::day;
        return month_or_year ? number_shown::month : number_shown::number;
    }
};

// Adds the table-cell styles and the date styles of `xml` to `styles`, keeping the ones already
// there; with `content`, also the automatic styles with cell properties.
void add_styles(std::string_view xml, bool content, ods_styles& styles) {
    const char* p = xml.data();
    const char* const end = p + xml.size();
    std::string date_style;  // the name of the date style being read, if any
    date_parts parts;
    bool automatic = false;     // inside <office:automatic-styles>
    std::string cell_style;     // the automatic table-cell style being read, if any
    bool cell_properties = false;
    while (p < end) {
        const char* tag = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (tag == nullptr) return;
        const char* tag_end = xml_tag_end(tag, end);
        if (tag_end == nullptr) return;
        p = tag_end + 1;
        if (tag + 1 >= end || tag[1] == '?' || tag[1] == '!') continue;
        const bool closing = tag[1] == '/';
        const std::string_view name = xml_local_name(tag, tag_end);
        if (closing) {
            if (name == "date-style" && !date_style.empty()) {
                styles.dates.emplace(date_style, parts.shown());
                date_style.clear();
            } else if (name == "automatic-styles") {
                automatic = false;
            } else if (name == "style" && !cell_style.empty()) {
                if (cell_properties) styles.automatic_with_properties.push_back(cell_style);
                cell_style.clear();
            }
            continue;
        }
        if (!date_style.empty()) {
            parts.add(name);
            continue;
        }
        if (name == "automatic-styles") {
            automatic = content;
            continue;
        }
        if (name == "table-cell-properties") {
            cell_properties = true;
            continue;
        }
        const auto style_name = xml_attribute(tag, tag_end, "name");
        if (!style_name) continue;
        if (name == "date-style") {
            const bool empty_element = tag_end > tag && tag_end[-1] == '/';
            if (!empty_element) {
                date_style = decoded(*style_name);
                parts = date_parts{};
            }
            continue;
        }
        if (name != "style") continue;
        const auto family = xml_attribute(tag, tag_end, "family");
        if (!family || *family != "table-cell") continue;
        ods_cell_style style;
        if (const auto data = xml_attribute(tag, tag_end, "data-style-name")) style.data_style = decoded(*data);
        if (const auto parent = xml_attribute(tag, tag_end, "parent-style-name")) style.parent = decoded(*parent);
        const std::string decoded_name = decoded(*style_name);
        if (automatic && tag_end[-1] != '/') {
            cell_style = decoded_name;
            cell_properties = false;
        }
        styles.cells.emplace(decoded_name, std::move(style));
    }
}

}  // namespace

number_shown ods_styles::date_shown_by(const std::string& name) const {
    std::string at = name;
    // A chain of parents no longer than the styles (a loop in a damaged file ends there).
    for (std::size_t step = 0; step <= cells.size(); ++step) {
        const auto style = cells.find(at);
        if (style == cells.end()) return number_shown::number;
        if (!style->second.data_style.empty()) {
            const auto date = dates.find(style->second.data_style);
            return date == dates.end() ? number_shown::number : date->second;
        }
        if (style->second.parent.empty()) return number_shown::number;
        at = style->second.parent;
    }
    return number_shown::number;
}

ods_styles read_ods_styles(const std::string& path) {
    ods_styles styles;
    try {
        zip_archive archive(path);
        if (archive.has_part("content.xml")) {
            // Read in steps until the body starts: the sheets' data after it is left alone.
            zip_part_reader part(archive, "content.xml");
            std::string xml;
            std::size_t looked = 0;
            while (xml.size() < styles_scan_limit && part.read_step(xml)) {
                const std::size_t body = body_start(xml, looked);
                if (body != std::string_view::npos) {
                    xml.resize(body);
                    break;
                }
                // An element's name may straddle two steps: the last bytes are looked at again.
                looked = xml.size() > 64 ? xml.size() - 64 : 0;
            }
            add_styles(xml, true, styles);
        }
        add_styles(archive.read_whole("styles.xml"), false, styles);
    } catch (const std::exception&) {
        // A part that does not read leaves the dates showing their day; liborcus reports the
        // damage itself.
    }
    return styles;
}

}  // namespace vantoro
