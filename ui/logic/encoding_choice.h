// The user's say on the text encoding: the items of the "Encoding" list and what each one means.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processing/reading/text_encoding.h"

namespace vantoro {

// The item that lets detection decide.
inline constexpr std::string_view encoding_item_auto = "Auto";

/// The items of the "Encoding" list, in order: "Auto", "UTF-8", "UTF-16", "Windows-1252",
/// "ISO-8859-15".
const std::vector<std::string>& encoding_items();

/// The encoding an item stands for; nullopt for "Auto" and any text that is no item.
std::optional<text_encoding> encoding_of_item(std::string_view item);

}  // namespace vantoro
