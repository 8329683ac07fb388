#include "ui/logic/header_line_text.h"

#include <fstream>
#include <string_view>

#include "processing/reading/text_encoding.h"
#include "processing/text_store.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

bool is_blank(std::string_view line) { return trim(line).empty(); }

}  // namespace

std::string header_line_text(const std::string& path, const load_options& options, std::size_t max_bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::string bytes(max_bytes, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(max_bytes));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    const bool whole_file = bytes.size() < max_bytes;

    std::string text;
    try {
        const text_encoding encoding = options.encoding.value_or(detect_encoding(bytes, whole_file));
        if (encoding == text_encoding::utf8) {
            text = std::move(bytes);
            if (std::string_view(text).starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
        } else {
            // Whole UTF-16 code units only; a character cut by the bound decodes as U+FFFD at the
            // end, past the lines that matter.
            if (encoding == text_encoding::utf16 && bytes.size() % 2 != 0) bytes.pop_back();
            text = std::string(decode_to_utf8(bytes, encoding)->view());
        }
    } catch (const std::exception&) {
        return {};
    }

    // Lines end at LF, CR LF or a lone CR.
    std::size_t line_number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        ++line_number;
        if (options.header_line ? line_number == *options.header_line : !is_blank(line)) return std::string(line);
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return {};
}

}  // namespace vantoro
