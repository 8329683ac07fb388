// UTF-8 text helpers: the whitespace set, trimming, full Unicode case mapping, decoding.
// Every function takes and returns UTF-8; ASCII text takes a fast path that never calls ICU.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vantoro {

// The whitespace characters of our text rules: blank, tab, LF, VT, FF, CR, U+001C..U+001F,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_whitespace(char32_t c);

// Unicode decimal digit (general category Nd), of any script.
bool is_decimal_digit(char32_t c);

// Decodes one code point of valid UTF-8 at `pos`, advancing `pos`. Invalid bytes decode as
// U+FFFD one byte at a time.
char32_t decode_utf8(std::string_view text, std::size_t& pos);
// Appends the UTF-8 form of `c`.
void append_utf8(std::string& out, char32_t c);

// `text` without leading and trailing whitespace.
std::string_view trim(std::string_view text);

// Full Unicode case mapping (locale independent): "é" -> "É", "ß" -> "SS". The result is the
// only memory of the text's size that is used: a field of hundreds of MB costs its own size once.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

enum class letter_case { upper, lower };

// The case mapping of `text`, handed to `sink` piece by piece, in order: the pieces joined are
// to_upper(text) or to_lower(text), and each piece is whole characters. The text is mapped in
// pieces of about 64 KB, cut only between two characters that cannot take part in a
// context-dependent mapping (the final sigma of lower-casing), so a text of any length is mapped
// exactly with a fixed amount of scratch memory and int-sized lengths for ICU.
void map_case_in_pieces(std::string_view text, letter_case to,
                        const std::function<void(std::string_view)>& sink);

// The position of the first byte that makes `bytes` invalid UTF-8, or npos when it is valid.
std::size_t find_invalid_utf8(std::string_view bytes);

// `bytes` decoded leniently: every sequence that is not valid UTF-8 is dropped.
std::string drop_invalid_utf8(std::string_view bytes);

}  // namespace vantoro
