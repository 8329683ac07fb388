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
/// UTF-8, or names a line end, a double quote (which encloses fields) or no character.
std::optional<char32_t> typed_delimiter(std::string_view text);

/// How a delimiter is named on screen: "Tab", "Space", "U+001F" for control and other invisible
/// characters, otherwise the character itself (UTF-8).
std::string delimiter_display_name(char32_t delimiter);

/// The small text beside the list after a load with "Auto": "detected: ;".
std::string detected_delimiter_note(char32_t delimiter);

/// The sentence a failed load's message gains when "Auto" was chosen: "The delimiter detected
/// was ';'; another one can be chosen in the Delimiter list." (named characters such as Tab
/// go without quotes).
std::string detected_delimiter_sentence(char32_t delimiter);

/// The text of the "Error loading file" dialog for `failure`: its message, followed by
/// detected_delimiter_sentence() of the delimiter the file was split at when "Auto" was chosen
/// (`chosen` empty) and the failure may come from that delimiter (`split_delimiter`); after a
/// message of several lines the sentence takes a line of its own.
std::string load_failure_text(const processing_error& failure, std::optional<char32_t> chosen);

}  // namespace vantoro
