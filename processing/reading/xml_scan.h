// The few pieces of XML reading the workbook parts need, written for speed over a buffer that
// may end anywhere: where a tag ends, an element's local name, an attribute's value, and text
// with its character references and the spreadsheet's _xHHHH_ escapes decoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantoro {

/// The '>' that closes the tag starting at `tag` ('<'), skipping quoted attribute values (which
/// may hold '>'); nullptr when the buffer ends first.
const char* xml_tag_end(const char* tag, const char* end);

/// The local name of the tag starting at `tag` ('<', '</'): its name without a namespace prefix
/// ("x:c" is "c").
std::string_view xml_local_name(const char* tag, const char* tag_end);

/// The raw (not decoded) value of attribute `name` (matched without a namespace prefix) in the tag
/// [tag, tag_end); nullopt when the tag does not have it.
std::optional<std::string_view> xml_attribute(const char* tag, const char* tag_end, std::string_view name);

/// Appends `raw` with XML character references (&amp; &lt; &gt; &quot; &apos; &#N; &#xH;) and the
/// spreadsheet escapes of characters XML cannot hold (_x000D_, _x005F_ for '_') decoded to UTF-8.
/// A reference or escape that does not read is kept as it stands.
void append_xml_text(std::string& out, std::string_view raw);

/// Whether `raw` holds anything append_xml_text() would change.
inline bool xml_text_is_plain(std::string_view raw) {
    return raw.find('&') == std::string_view::npos && raw.find("_x") == std::string_view::npos;
}

}  // namespace vantoro
