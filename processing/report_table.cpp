// Column and table operations shared by every stage of processing.
#include "processing/report_table.h"

#include "processing/quoted_list.h"

namespace vantoro {

column column::text(std::shared_ptr<const text_store> store, text_cells cells) {
    column c;
    c.kind_ = kind::text;
    c.store_ = std::move(store);
    c.cells_ = std::move(cells);
    return c;
}

column column::text(std::shared_ptr<const text_store> store, const std::vector<text_cell>& cells) {
    return text(std::move(store), text_cells(cells.begin(), cells.end()));
}

column column::numbers(std::vector<double> values) {
    column c;
    c.kind_ = kind::number;
    c.numbers_ = std::move(values);
    return c;
}

column column::from_texts(const std::vector<std::optional<std::string>>& texts) {
    text_store_builder builder;
    text_cells cells;
    cells.reserve(texts.size());
    for (const auto& t : texts) {
        if (!t) {
            cells.push_back(text_cell::missing());
            continue;
        }
        auto offset = builder.append(*t);
        cells.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(t->size())});
    }
    return text(builder.finish(), std::move(cells));
}

template <typename items>
static void compact(items& v, const std::vector<std::uint8_t>& keep) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (keep[i]) v[out++] = v[i];
    v.resize(out);
}

void column::keep_rows(const std::vector<std::uint8_t>& keep) {
    if (is_text())
        compact(cells_, keep);
    else
        compact(numbers_, keep);
}

void report_table::add_column(std::string name, column col) {
    names.push_back(std::move(name));
    columns.push_back(std::move(col));
}

std::optional<std::size_t> report_table::find(std::string_view name) const {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != name) continue;
        if (found)
            throw processing_error("Column '" + shown_text(name) +
                                   "' appears more than once in the report.");
        found = i;
    }
    return found;
}

std::size_t report_table::require(std::string_view name) const {
    auto i = find(name);
    if (!i) throw processing_error("Column '" + shown_text(name) + "' is missing from the report.");
    return *i;
}

void report_table::keep_rows(const std::vector<std::uint8_t>& keep) {
    std::size_t kept = 0;
    for (auto k : keep) kept += k != 0;
    for (auto& c : columns) c.keep_rows(keep);
    row_count_ = kept;
}

}  // namespace vantoro
