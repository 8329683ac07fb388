// Sales type normalisation: per distinct spelling, never per row.
#include "processing/cleaning/sales_type.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include "processing/parallel_parts.h"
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

namespace {

// The distinct normalised texts of some rows, by first appearance, and each raw spelling's index
// among them. A deque never moves its elements, so the views that key `index_of` stay valid as it
// grows.
struct spellings {
    std::deque<std::string> distinct;
    absl::flat_hash_map<absl::string_view, std::uint32_t> index_of;

    std::uint32_t intern(std::string normalized) {
        auto found = index_of.find(absl::string_view(normalized.data(), normalized.size()));
        if (found != index_of.end()) return found->second;
        const auto index = static_cast<std::uint32_t>(distinct.size());
        distinct.push_back(std::move(normalized));
        index_of.emplace(absl::string_view(distinct.back().data(), distinct.back().size()), index);
        return index;
    }
};

// Rows of a column are normalised on several threads when each gets at least this many.
constexpr std::size_t min_rows_per_part = std::size_t{1} << 17;

}  // namespace

column normalize_sales_type_column(column types, work_progress* progress, std::size_t threads) {
    text_cells cells = types.release_cells();
    const std::size_t rows = cells.size();
    const std::size_t parts = part_count(rows, min_rows_per_part, threads);
    // First pass, each part of the rows on a thread of its own: each cell's offset holds, for
    // now, the index of its normalised text among its part's distinct texts. Raw cell texts
    // (views into the report's own store, which `types` keeps alive) are hashed per row, so
    // they use the faster map (absl::string_view, as this Abseil build hashes std::string_view
    // with the slower std::hash).
    std::vector<spellings> found(parts);
    shared_progress shared(progress, 0);
    run_parts(parts, [&](std::size_t part) {
        spellings& mine = found[part];
        absl::flat_hash_map<absl::string_view, std::uint32_t> by_spelling;
        constexpr std::uint32_t none = UINT32_MAX;
        std::uint32_t missing_type = none;
        const std::size_t begin = part_begin(rows, parts, part), end = part_begin(rows, parts, part + 1);
        for (std::size_t row = begin; row < end; ++row) {
            if ((row - begin) % rows_per_progress_step == 0 && row != begin) shared.add(part, rows_per_progress_step);
            text_cell& cell = cells[row];
            if (cell.is_missing()) {
                if (missing_type == none) missing_type = mine.intern(normalize_sales_type("nan"));
                cell.offset = missing_type;
                continue;
            }
            const std::string_view raw = types.text_of(cell);
            auto [it, inserted] = by_spelling.try_emplace(absl::string_view(raw.data(), raw.size()), none);
            if (inserted) it->second = mine.intern(normalize_sales_type(raw));
            cell.offset = it->second;
        }
    });
    // The parts' texts in part order are the texts in order of first appearance; the later
    // parts' indexes are renumbered to them.
    spellings& all = found[0];
    std::vector<std::vector<std::uint32_t>> renumber(parts);
    for (std::size_t part = 1; part < parts; ++part)
        for (std::string& text : found[part].distinct) renumber[part].push_back(all.intern(std::move(text)));
    run_parts(parts, [&](std::size_t part) {
        if (part == 0) return;
        const std::size_t begin = part_begin(rows, parts, part), end = part_begin(rows, parts, part + 1);
        for (std::size_t row = begin; row < end; ++row) cells[row].offset = renumber[part][cells[row].offset];
    });
    std::deque<std::string>& distinct = all.distinct;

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
