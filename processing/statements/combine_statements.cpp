// Joining statements' tables: one text store for every text (an offset and a length stay 8 bytes
// a cell), column arrays sized once and filled column by column on every core.
#include "processing/statements/combine_statements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include "processing/huge_pages.h"
#include "processing/parallel_parts.h"

namespace vantoro {

namespace {

// Where each column of the whole comes from: for each part, its column there (or none).
struct column_plan {
    std::string name;
    bool numbers = false;
    std::vector<std::optional<std::size_t>> from;  // per part
};

// A statement's own column named "Statement" takes this name, so that the joined table's first
// column is the only one of that name.
constexpr std::string_view own_statement_column = "Statement (in file)";

std::vector<column_plan> plan_columns(const std::vector<statement_table>& parts) {
    std::vector<column_plan> plan;
    // (name, occurrence) -> place in plan
    std::map<std::pair<std::string, std::size_t>, std::size_t> place;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        std::map<std::string, std::size_t> seen;
        const report_table& t = parts[p].table;
        for (std::size_t c = 0; c < t.column_count(); ++c) {
            const std::string name = t.names[c] == statement_column_name ? std::string(own_statement_column) : t.names[c];
            const std::size_t occurrence = seen[name]++;
            auto [at, fresh] = place.emplace(std::make_pair(name, occurrence), plan.size());
            if (fresh) {
                plan.push_back({name, false, std::vector<std::optional<std::size_t>>(parts.size())});
            }
            column_plan& entry = plan[at->second];
            entry.from[p] = c;
            entry.numbers = entry.numbers || t.columns[c].is_number();
        }
    }
    return plan;
}

// The parts' repeated-row checks as one: counts added, lines raised by the parts' offsets, the
// first check_lines_kept of them kept.
data_check merge_checks(std::vector<statement_table>& parts, const std::vector<std::uint32_t>& offsets) {
    data_check merged;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        data_check& c = parts[p].repeated;
        if (merged.kind.empty()) merged.kind = c.kind;
        merged.count += c.count;
        for (std::size_t i = 0; i < c.lines.size() && merged.lines.size() < check_lines_kept; ++i) {
            merged.lines.push_back(c.lines[i] + offsets[p]);
            if (i < c.details.size()) merged.details.push_back(std::move(c.details[i]));
        }
    }
    return merged;
}

}  // namespace

statement_table combine_statements(std::vector<statement_table>& parts, const std::vector<std::string>& names,
                                   std::vector<std::uint32_t>& line_offsets, std::size_t threads) {
    statement_table whole;
    const std::vector<column_plan> plan = plan_columns(parts);

    // Row starts and line offsets.
    std::vector<std::size_t> first_row(parts.size() + 1, 0);
    line_offsets.assign(parts.size(), 0);
    std::uint64_t line_total = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        first_row[p + 1] = first_row[p] + parts[p].table.row_count();
        line_offsets[p] = static_cast<std::uint32_t>(line_total);
        line_total += parts[p].last_line;
        if (line_total >= std::numeric_limits<std::uint32_t>::max())
            throw processing_error("These statements hold more than 4 billion lines together; load fewer at once.");
    }
    const std::size_t rows = first_row.back();

    // One store: every distinct store a text column points into, then the statements' names.
    // Large stores are moved into it page by page rather than copied.
    std::vector<std::shared_ptr<const text_store>> stores;
    std::unordered_map<const text_store*, std::size_t> store_index;
    for (const statement_table& part : parts)
        for (const column& col : part.table.columns)
            if (col.is_text() && col.store() && store_index.emplace(col.store().get(), stores.size()).second)
                stores.push_back(col.store());
    std::string all_names;
    std::vector<text_cell> name_cells(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        name_cells[p] = {static_cast<std::uint32_t>(all_names.size()), static_cast<std::uint32_t>(names[p].size())};
        all_names += names[p];
    }
    stores.push_back(text_store::from_string(all_names));
    std::size_t text_bytes = 0;
    for (const auto& s : stores) text_bytes += s->size() + (std::size_t{2} << 20);
    if (text_bytes >= text_cell::missing_offset)
        throw processing_error("These statements hold more than 4 GB of text together; load fewer at once.");
    std::vector<std::size_t> bases;
    std::shared_ptr<const text_store> shared = text_store::concatenate(stores, bases);
    std::unordered_map<const text_store*, std::size_t> store_base;
    for (const auto& [store, index] : store_index) store_base.emplace(store, bases[index]);
    for (text_cell& cell : name_cells) cell.offset += static_cast<std::uint32_t>(bases.back());
    stores.clear();

    // The columns, one per task, on every core.
    std::vector<column> columns(plan.size() + 1);
    {
        text_cells cells;
        cells.resize(rows);
        advise_huge_pages(cells.data(), rows * sizeof(text_cell));
        for (std::size_t p = 0; p < parts.size(); ++p)
            std::fill(cells.begin() + static_cast<std::ptrdiff_t>(first_row[p]),
                      cells.begin() + static_cast<std::ptrdiff_t>(first_row[p + 1]), name_cells[p]);
        columns[0] = column::text(shared, std::move(cells));
    }
    const std::size_t workers = std::max<std::size_t>(1, std::min(threads, plan.size()));
    run_parts(workers, [&](std::size_t worker) {
        for (std::size_t c = worker; c < plan.size(); c += workers) {
            const column_plan& entry = plan[c];
            if (entry.numbers) {
                std::vector<double> values;
                values.reserve(rows);
                advise_huge_pages(values.data(), rows * sizeof(double));
                values.resize(rows, std::numeric_limits<double>::quiet_NaN());
                for (std::size_t p = 0; p < parts.size(); ++p) {
                    if (!entry.from[p]) continue;
                    const column& src = parts[p].table.columns[*entry.from[p]];
                    if (!src.is_number()) continue;
                    std::copy(src.values().begin(), src.values().end(),
                              values.begin() + static_cast<std::ptrdiff_t>(first_row[p]));
                }
                columns[c + 1] = column::numbers(std::move(values));
            } else {
                text_cells cells;
                cells.resize(rows);
                advise_huge_pages(cells.data(), rows * sizeof(text_cell));
                for (std::size_t p = 0; p < parts.size(); ++p) {
                    auto out = cells.begin() + static_cast<std::ptrdiff_t>(first_row[p]);
                    if (!entry.from[p]) {
                        std::fill(out, out + static_cast<std::ptrdiff_t>(parts[p].table.row_count()), text_cell::missing());
                        continue;
                    }
                    const column& src = parts[p].table.columns[*entry.from[p]];
                    const std::uint32_t base =
                        src.store() ? static_cast<std::uint32_t>(store_base.at(src.store().get())) : 0;
                    for (const text_cell& cell : src.cells())
                        *out++ = cell.is_missing() ? cell : text_cell{cell.offset + base, cell.length};
                }
                columns[c + 1] = column::text(shared, std::move(cells));
            }
        }
    });

    whole.table.add_column(std::string(statement_column_name), std::move(columns[0]));
    for (std::size_t c = 0; c < plan.size(); ++c) whole.table.add_column(plan[c].name, std::move(columns[c + 1]));
    whole.table.set_row_count(rows);

    // Lines, unreadable cells and repeated rows follow their rows.
    whole.lines.reserve(rows);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (std::uint32_t line : parts[p].lines) whole.lines.push_back(line + line_offsets[p]);
        for (unreadable_cell& cell : parts[p].unreadable_units) {
            cell.row += first_row[p];
            whole.unreadable_units.push_back(std::move(cell));
        }
        for (unreadable_cell& cell : parts[p].unreadable_royalty) {
            cell.row += first_row[p];
            whole.unreadable_royalty.push_back(std::move(cell));
        }
    }
    whole.repeated = merge_checks(parts, line_offsets);
    whole.last_line = static_cast<std::uint32_t>(line_total);
    if (!parts.empty()) {
        whole.delimiter = parts.front().delimiter;
        whole.source = parts.front().source;
        whole.headers = whole.table.names;
    }
    for (statement_table& part : parts) part = statement_table{};
    return whole;
}

}  // namespace vantoro
