// The note after a load; see source_note.h.
#include "ui/logic/source_note.h"

#include <vector>

#include "ui/logic/delimiter_choice.h"

namespace vantoro {

std::string loaded_source_note(char32_t delimiter, bool delimiter_detected, const report_source& source) {
    std::vector<std::string> parts;
    const bool workbook = source.kind != report_source::file_kind::text;
    // A workbook has no delimiter or encoding to detect: the sheet read is the news, and its lines
    // are the sheet's rows.
    const std::string line = workbook ? "row" : "line";
    if (workbook) {
        if (source.sheet < source.sheets.size()) parts.push_back("sheet: " + source.sheets[source.sheet]);
    } else {
        std::string detected = delimiter_detected ? detected_delimiter_note(delimiter) : std::string();
        // UTF-8 is what every report is expected to be; only another detected encoding is news.
        if (source.encoding_detected && source.encoding != text_encoding::utf8) {
            const std::string name(encoding_name(source.encoding));
            detected = detected.empty() ? "detected: " + name : detected + " \u00B7 " + name;
        }
        if (!detected.empty()) parts.push_back(detected);
    }
    if (source.stray_bytes > 0) {
        std::string lines;
        for (std::size_t l : source.stray_byte_lines) lines += (lines.empty() ? "" : ", ") + std::to_string(l);
        // The lines are those of the first bytes; "first" says so when there are more bytes.
        const bool more = source.stray_bytes > source.stray_byte_lines.size();
        parts.push_back(std::to_string(source.stray_bytes) + (source.stray_bytes == 1 ? " byte" : " bytes") +
                        " not UTF-8, read as Windows-1252 (" + (more ? "first on " : "") +
                        (source.stray_byte_lines.size() == 1 ? "line " : "lines ") + lines + ")");
    }
    if (source.header_below_title) parts.push_back("header on " + line + " " + std::to_string(source.header_line));
    if (source.total_line) parts.push_back("total " + line + " " + std::to_string(*source.total_line) + " left out");
    if (source.last_row_equals_sum_above)
        parts.push_back(line + " " + std::to_string(*source.last_row_equals_sum_above) +
                        " kept as a sale: it equals the sum of the rows above");

    std::string note;
    for (const std::string& part : parts) note += (note.empty() ? "" : " \u00B7 ") + part;
    return note;
}

}  // namespace vantoro
