// The "Encoding" list's items; see encoding_choice.h.
#include "ui/logic/encoding_choice.h"

#include <array>

namespace vantoro {

namespace {

constexpr std::array<text_encoding, 4> listed = {text_encoding::utf8, text_encoding::utf16,
                                                 text_encoding::windows_1252, text_encoding::iso_8859_15};

}  // namespace

const std::vector<std::string>& encoding_items() {
    static const std::vector<std::string> items = [] {
        std::vector<std::string> all{std::string(encoding_item_auto)};
        for (text_encoding e : listed) all.emplace_back(encoding_name(e));
        return all;
    }();
    return items;
}

std::optional<text_encoding> encoding_of_item(std::string_view item) {
    // Exactly the names shown, not every alias encoding_named() takes.
    for (text_encoding e : listed)
        if (encoding_name(e) == item) return e;
    return std::nullopt;
}

}  // namespace vantoro
