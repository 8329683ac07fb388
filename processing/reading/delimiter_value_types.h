// What a field of a delimiter sample looks like: a number, a date, an address, plain text, or
// nothing recognisable. Delimiter detection scores a candidate by how many of the fields it
// produces look typed; a wrong split leaves pieces that do not (a row glued together by the real
// delimiter, "00,5,6" left over from a timestamp, a half of a quoted text).
#pragma once

#include <string_view>

namespace vantoro {

enum class value_type {
    empty,        // nothing but blanks
    number,       // 12, -3.5, 1,234.56, 1.234,56, 12,50, (1,234), $3.50, Rp 1.000, 45%, 1e-3
    date_time,    // 2024-01-05, 05.01.2024, 1/5/24, 2024-01, 12:30, 12:30:00, 2024-01-05T12:30:00Z
    web_address,  // http://..., www...., name@example.com
    text,         // words: at least one letter, punctuation as in ordinary prose and names
    code,         // digits with separators, no letters: 555-123-4567, 192.168.0.1, 12/34-5
    untyped,      // anything else
};

// The type `field` (one unquoted field's text, as written) looks like.
value_type classify_value(std::string_view field);

// Whether `field` reads as a number in one of the styles above; `comma_decimals` also admits a
// comma as decimal mark ("12,50", "1.234,56").
bool looks_like_number(std::string_view field, bool comma_decimals = true);

}  // namespace vantoro
