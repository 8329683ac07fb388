// Cutting a long cell text to what a view shows of it.
#pragma once

#include <QString>

#include <cstddef>
#include <string_view>

namespace vantoro {

// The shown form of the UTF-8 text `text`: the whole text when it has at most `max_chars`
// characters (code points), otherwise its first `max_chars` - 1 characters followed by "…".
// Only the kept prefix is read and converted, so a text of hundreds of megabytes costs no more
// than one of a thousand characters.
QString shortened_text(std::string_view text, std::size_t max_chars);

}  // namespace vantoro
