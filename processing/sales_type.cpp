// Sales type normalisation: per distinct spelling, never per row.
#include "processing/sales_type.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include "processing/unicode_text.h"

namespace vantoro {

std::string normalize_sales_type(std::string_view text) {
    std::string_view trimmed = trim(text);
    std::string joined;
    joined.reserve(trimmed.size());
    bool in_run = false;
    std::size_t pos = 0;
    while (pos < trimmed.size()) {
        std::size_t start = pos;
        unsigned char byte = static_cast<unsigned char>(trimmed[pos]);
        char32_t c = byte < 0x80 ? (++pos, char32_t{byte}) : decode_utf8(trimmed, pos);
        if (c == U'-' || is_whitespace(c)) {
            if (!in_run) joined += '_';
            in_run = true;
        } else {
            // Copy the character's own bytes rather than re-encoding it.
            joined.append(trimmed.substr(start, pos - start));
            in_run = false;
        }
    }
    return to_upper(joined);
}

column normalize_sales_type_column(column types) {
    text_store_builder builder;
    // Distinct normalised text -> its one cell in the new store.
    std::unordered_map<std::string, text_cell> interned;
    auto intern = [&](std::string_view raw) {
        std::string normalized = normalize_sales_type(raw);
        auto it = interned.find(normalized);
        if (it != interned.end()) return it->second;
        text_cell cell{static_cast<std::uint32_t>(builder.append(normalized)),
                       static_cast<std::uint32_t>(normalized.size())};
        interned.emplace(std::move(normalized), cell);
        return cell;
    };

    // Raw cell text (a view into the report's own store, which `types` keeps alive) -> normalised
    // cell. Hashed per row, so it uses the faster map.
    // (absl::string_view, as this Abseil build hashes std::string_view with the slower std::hash.)
    absl::flat_hash_map<absl::string_view, text_cell> by_spelling;
    text_cell missing_type = text_cell::missing();
    std::vector<text_cell> cells = types.release_cells();
    for (text_cell& cell : cells) {
        if (cell.is_missing()) {
            if (missing_type.is_missing()) missing_type = intern("nan");
            cell = missing_type;
            continue;
        }
        const std::string_view raw = types.text_of(cell);
        auto [it, inserted] = by_spelling.try_emplace(absl::string_view(raw.data(), raw.size()));
        if (inserted) it->second = intern(raw);
        cell = it->second;
    }
    return column::text(builder.finish(), std::move(cells));
}

}  // namespace vantoro
