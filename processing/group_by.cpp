// Grouping by hash maps: one look-up per row, and only the distinct keys are ever sorted.
#include "processing/group_by.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace vantoro {

namespace {

constexpr std::uint32_t no_group = UINT32_MAX;

// Renumbers row groups from first-seen order to the order given by `order` (a list of first-seen
// numbers in group order).
void renumber(std::vector<std::uint32_t>& row_group, const std::vector<std::uint32_t>& order) {
    std::vector<std::uint32_t> rank(order.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
    for (auto& g : row_group) g = rank[g];
}

struct triple {
    std::uint32_t a, b, c;
    bool operator==(const triple&) const = default;
};

struct triple_hash {
    std::size_t operator()(const triple& t) const {
        // Two rounds of a 64-bit multiplicative mix; the inputs are small dense integers.
        std::uint64_t h = (std::uint64_t{t.a} << 32 | t.b) * 0x9E3779B97F4A7C15ULL;
        h ^= (h >> 29) + t.c;
        h *= 0xBF58476D1CE4E5B9ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

}  // namespace

key_groups group_by_text(const column& keys) {
    key_groups groups;
    groups.store = keys.store();
    const std::vector<text_cell>& cells = keys.cells();
    groups.row_group.resize(cells.size());

    std::unordered_map<std::string_view, std::uint32_t> first_seen;
    std::vector<text_cell> seen_keys;  // in first-seen order
    std::uint32_t missing_group = no_group;
    for (std::size_t row = 0; row < cells.size(); ++row) {
        const text_cell cell = cells[row];
        std::uint32_t g;
        if (cell.is_missing()) {
            if (missing_group == no_group) {
                missing_group = static_cast<std::uint32_t>(seen_keys.size());
                seen_keys.push_back(cell);
            }
            g = missing_group;
        } else {
            auto [it, inserted] =
                first_seen.try_emplace(keys.text_of(cell), static_cast<std::uint32_t>(seen_keys.size()));
            if (inserted) seen_keys.push_back(cell);
            g = it->second;
        }
        groups.row_group[row] = g;
    }

    std::vector<std::uint32_t> order(seen_keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        const text_cell cx = seen_keys[x], cy = seen_keys[y];
        if (cx.is_missing() || cy.is_missing()) return cy.is_missing() && !cx.is_missing();
        return keys.text_of(cx) < keys.text_of(cy);
    });
    renumber(groups.row_group, order);
    groups.keys.reserve(order.size());
    for (auto i : order) groups.keys.push_back(seen_keys[i]);
    return groups;
}

combined_groups combine_groups(const key_groups& a, const key_groups& b, const key_groups& c) {
    combined_groups groups;
    const std::size_t rows = a.row_group.size();
    groups.row_group.resize(rows);

    std::unordered_map<triple, std::uint32_t, triple_hash> first_seen;
    std::vector<triple> seen;  // in first-seen order
    for (std::size_t row = 0; row < rows; ++row) {
        triple key{a.row_group[row], b.row_group[row], c.row_group[row]};
        auto [it, inserted] = first_seen.try_emplace(key, static_cast<std::uint32_t>(seen.size()));
        if (inserted) seen.push_back(key);
        groups.row_group[row] = it->second;
    }

    // Each key's groups are already numbered in group order, so comparing the numbers compares
    // the keys (a missing key last included).
    std::vector<std::uint32_t> order(seen.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        const triple &p = seen[x], &q = seen[y];
        return std::tie(p.a, p.b, p.c) < std::tie(q.a, q.b, q.c);
    });
    renumber(groups.row_group, order);
    for (auto i : order) {
        groups.first.push_back(seen[i].a);
        groups.second.push_back(seen[i].b);
        groups.third.push_back(seen[i].c);
    }
    return groups;
}

}  // namespace vantoro
