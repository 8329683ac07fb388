// Sales type normalisation: per distinct spelling, never per row.
#include "processing/cleaning/sales_type.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include "processing/row_progress.h"
#include "processing/unicode_text.h"

namespace vantoro {

// Upper-cased first, joined as the upper-cased pieces arrive: no character upper-cases to or
// from whitespace or a hyphen-minus, so this is the same as joining first, and a huge field costs
// only its normalised form.
std::string normalize_sales_type(std::string_view text) {
    const std::string_view trimmed = trim(text);
    std::string joined;
    joined.reserve(trimmed.size());
    bool in_run = false;
    map_case_in_pieces(trimmed, letter_case::upper, [&](std::string_view upper) {
        std::size_t pos = 0;
        while (pos < upper.size()) {
            const std::size_t start = pos;
            const auto byte = static_cast<unsigned char>(upper[pos]);
            const char32_t c = byte < 0x80 ? (++pos, char32_t{byte}) : decode_utf8(upper, pos);
            if (c == U'-' || is_whitespace(c)) {
                if (!in_run) joined += '_';
                in_run = true;
            } else {
                // Copy the character's own bytes rather than re-encoding it.
                joined.append(upper.substr(start, pos - start));
                in_run = false;
            }
        }
    });
    return joined;
}

column normalize_sales_type_column(column types, work_progress* progress) {
    // The distinct normalised texts, by first appearance. A deque never moves its elements, so
    // the views that key `index_of` stay valid as it grows.
    std::deque<std::string> distinct;
    absl::flat_hash_map<absl::string_view, std::uint32_t> index_of;
    auto intern = [&](std::string_view raw) {
        std::string normalized = normalize_sales_type(raw);
        auto found = index_of.find(absl::string_view(normalized.data(), normalized.size()));
        if (found != index_of.end()) return found->second;
        const auto index = static_cast<std::uint32_t>(distinct.size());
        distinct.push_back(std::move(normalized));
        index_of.emplace(absl::string_view(distinct.back().data(), distinct.back().size()), index);
        return index;
    };

    // Raw cell text (a view into the report's own store, which `types` keeps alive) -> index of
    // its normalised text. Hashed per row, so it uses the faster map.
    // (absl::string_view, as this Abseil build hashes std::string_view with the slower std::hash.)
    absl::flat_hash_map<absl::string_view, std::uint32_t> by_spelling;
    constexpr std::uint32_t none = UINT32_MAX;
    std::uint32_t missing_type = none;
    // First pass: each cell's offset holds, for now, the index of its normalised text.
    text_cells cells = types.release_cells();
    for (std::size_t row = 0; row < cells.size(); ++row) {
        step_rows(progress, row);
        text_cell& cell = cells[row];
        if (cell.is_missing()) {
            if (missing_type == none) missing_type = intern("nan");
            cell.offset = missing_type;
            continue;
        }
        const std::string_view raw = types.text_of(cell);
        auto [it, inserted] = by_spelling.try_emplace(absl::string_view(raw.data(), raw.size()), none);
        if (inserted) it->second = intern(raw);
        cell.offset = it->second;
    }

    // One store of exactly the distinct texts, each freed once copied, so a huge type is held at
    // most twice at any time.
    std::size_t total = 0;
    for (const std::string& text : distinct) total += text.size();
    auto store = text_store::allocate(total);
    std::vector<text_cell> placed;
    placed.reserve(distinct.size());
    std::size_t offset = 0;
    for (std::string& text : distinct) {
        if (!text.empty()) std::memcpy(store->mutable_data() + offset, text.data(), text.size());
        placed.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(text.size())});
        offset += text.size();
        std::string().swap(text);
    }
    for (text_cell& cell : cells) cell = placed[cell.offset];
    set_done(progress, cells.size());
    return column::text(std::move(store), std::move(cells));
}

}  // namespace vantoro
