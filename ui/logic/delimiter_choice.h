// The user's say on the field delimiter: the items of the "Delimiter" list, what each one means,
// how a delimiter is named on screen, and the hint added to a failed load's message.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processing/report_table.h"

namespace vantoro {

// The item that lets detection decide, and the item that asks for a typed character.
inline constexpr std::string_view delimiter_item_auto = "Auto";
inline constexpr std::string_view delimiter_item_other = "Other\u2026";

/// The items of the "Delimiter" list, in order: "Auto", ",", ";", "Tab", "|", "Space", "Other…".
const std::vector<std::string>& delimiter_items();

/// The delimiter a fixed item stands for ("Tab" is U+0009, "Space" a blank); nullopt for
/// "Auto", "Other…" and any text that is no item.
std::optional<char32_t> delimiter_of_item(std::string_view item);

/// The delimiter the user typed for "Other…": exactly one character (surrounding blanks are
/// not trimmed, so a lone blank is a blank), or its code written "U+001F" for characters that
/// cannot be typed. nullopt when the text is empty, holds more than one character, is not valid
/// UTF-8, or is refused as read_typed_delimiter() below refuses it.
std::optional<char32_t> typed_delimiter(std::string_view text);

/// What the "Other…" entry holds, as the line edit gives it (UTF-16, which may hold half of a
/// character): the delimiter, or the sentence that says why there is none. Refused, each with its
/// own sentence: half of a character (a lone surrogate, typed or as its code), U+FEFF (the
/// byte-order mark, which a reader drops), a line end (LF, CR, U+0085, U+2028, U+2029), the
/// double quote (which encloses fields), U+0000 and codes beyond U+10FFFF. More than one
/// character gets "type one character"; an empty entry neither (loads then detect).
struct typed_delimiter_reading {
    std::optional<char32_t> delimiter;
    std::string refusal;
};
typed_delimiter_reading read_typed_delimiter(std::u16string_view typed);

/// How a delimiter is named on screen: "Tab", "Space", "U+001F" for control and other invisible
/// characters, otherwise the character itself (UTF-8).
std::string delimiter_display_name(char32_t delimiter);

/// The small text beside the list after a load with "Auto": "detected: ;".
std::string detected_delimiter_note(char32_t delimiter);

/// The small text beside the list after a failed load with a delimiter of the user's choosing,
/// which stays in force for the next load: "chosen: ;".
std::string chosen_delimiter_note(char32_t delimiter);

/// The sentence a failed load's message gains when "Auto" was chosen: "The delimiter detected
/// was ';'; another one can be chosen in the Delimiter list." (named characters such as Tab
/// go without quotes).
std::string detected_delimiter_sentence(char32_t delimiter);

/// The same for a delimiter of the user's choosing, naming the wider split: "The file was split
/// at ';' as chosen in the Delimiter list; at ',' its header has 6 fields instead of 1. Choose
/// ',' or Auto there."
std::string chosen_delimiter_sentence(char32_t chosen, char32_t wider, std::size_t wider_fields,
                                      std::size_t chosen_fields);

/// The usual delimiters that detection and the list offer first: ",", ";", Tab, "|".
const std::vector<char32_t>& usual_delimiters();

/// The number of fields `line` (one line of text, UTF-8) splits into at `delimiter`: a
/// delimiter inside double quotes does not split. 0 for an empty line.
std::size_t field_count(std::string_view line, char32_t delimiter);

struct delimiter_split {
    char32_t delimiter = 0;
    std::size_t fields = 0;
};

/// The usual delimiter other than `used` that splits the header line `header` into the most
/// fields, when that is more than `used` gives; nullopt when no other one splits it wider (the
/// delimiter is then not what failed).
std::optional<delimiter_split> wider_split(std::string_view header, char32_t used);

/// The text of the "Error loading file" dialog for `failure`: its message, followed, when the
/// failure may come from the delimiter the file was split at (`split_delimiter`) and another
/// usual delimiter splits the file's header line `header` into more fields (wider_split()), by
/// detected_delimiter_sentence() after "Auto" (`chosen` empty) or chosen_delimiter_sentence()
/// after a delimiter of the user's choosing. After a message of several lines the sentence takes
/// a line of its own.
std::string load_failure_text(const processing_error& failure, std::optional<char32_t> chosen,
                              std::string_view header);

}  // namespace vantoro
