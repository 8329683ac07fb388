// Statement columns from the resolver, a choice or the proposal, and the renaming that follows.
#include "processing/columns/column_choice.h"

#include <algorithm>
#include <map>

#include "processing/columns/column_proposal.h"
#include "processing/columns/column_resolver.h"
#include "processing/quoted_list.h"

namespace vantoro {

namespace {

constexpr std::string_view sales_period = "Sales Period";

// How many rows the proposal looks at.
constexpr std::size_t proposal_rows = 200;

std::optional<std::string> exact_header(const report_table& table, std::string_view name) {
    if (std::find(table.names.begin(), table.names.end(), name) == table.names.end()) return std::nullopt;
    return std::string(name);
}

// The sources the resolver alone gives (the table already renamed): each resolved name is a
// column of that name now; "Sales Period" only under its exact name.
statement_column_sources resolver_sources(const column_resolution& resolution, const report_table& table) {
    statement_column_sources sources;
    for (const auto& [name, header] : resolution) sources.emplace_back(name, header);
    sources.emplace_back(std::string(sales_period), exact_header(table, sales_period));
    return sources;
}

const std::optional<std::string>* pick_of(const column_choice& choice, std::string_view name) {
    for (const auto& [required, header] : choice.picks)
        if (required == name) return &header;
    return nullptr;
}

bool choice_applies(const std::optional<column_choice>& choice, const report_table& table) {
    return choice && (!choice->for_headers || *choice->for_headers == table.names);
}

// The remembered layout for exactly these headers, if any.
const column_choice* remembered_layout(const load_options& options, const report_table& table) {
    for (const column_choice& layout : options.layouts)
        if (layout.for_headers && *layout.for_headers == table.names) return &layout;
    return nullptr;
}

// A text column of `rows` cells that all hold `text`, sharing one stored copy of it.
column fixed_text_column(std::string_view text, std::size_t rows) {
    auto store = text_store::from_string(text);
    const text_cell cell{0, static_cast<std::uint32_t>(text.size())};
    return column::text(store, text_cells(rows, cell));
}

[[noreturn]] void fail_chosen_twice(const std::string& header, const std::string& first, const std::string& second) {
    throw processing_error("The column " + quoted_item(header) + " is chosen for both " + quoted_item(first) +
                           " and " + quoted_item(second) + "; choose a different column for each.");
}

void check_choice(const report_table& table, const column_choice& choice) {
    std::map<std::string, std::string> claimed;
    for (const auto& [required, header] : choice.picks) {
        if (!header) continue;
        auto [at, fresh] = claimed.emplace(*header, required);
        if (!fresh) fail_chosen_twice(*header, at->second, required);
    }
    for (const auto& [required, header] : choice.picks) {
        const auto& names = statement_columns();
        if (std::find(names.begin(), names.end(), required) == names.end())
            throw processing_error("The column choice names " + quoted_item(required) +
                                   ", which is not a column a statement needs.");
        if (!header) {
            if (!may_be_absent(required))
                throw processing_error("The column " + quoted_item(required) +
                                       " must be a column of the report; choose the header that holds it.");
            continue;
        }
        if (std::find(table.names.begin(), table.names.end(), *header) == table.names.end())
            throw processing_error("The column choice takes " + quoted_item(*header) + " for " +
                                   quoted_item(required) + ", but the report has no column of that name.");
    }
}

}  // namespace

report_table first_rows(const report_table& table, std::size_t rows) {
    rows = std::min(rows, table.row_count());
    report_table out;
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        const column& col = table.columns[c];
        if (col.is_text()) {
            text_cells cells(col.cells().begin(), col.cells().begin() + static_cast<std::ptrdiff_t>(rows));
            out.add_column(table.names[c], column::text(col.store(), std::move(cells)));
        } else {
            std::vector<double> values(col.values().begin(), col.values().begin() + static_cast<std::ptrdiff_t>(rows));
            out.add_column(table.names[c], column::numbers(std::move(values)));
        }
    }
    out.set_row_count(rows);
    return out;
}

settled_columns settle_columns(report_table& table, const load_options& given) {
    // A remembered layout for these headers stands in for a choice that does not apply.
    const column_choice* layout = choice_applies(given.columns, table) ? nullptr : remembered_layout(given, table);
    load_options with_layout;
    if (layout) {
        with_layout = given;
        with_layout.columns = *layout;
    }
    const load_options& options = layout ? with_layout : given;
    const bool use_choice = choice_applies(options.columns, table);
    if (!use_choice && !options.propose_columns) {
        const column_resolution resolution = find_col(table.names, required_columns());
        resolve_required_columns(table);
        return {resolver_sources(resolution, table), false, table.column_count()};
    }

    // Each statement column: the choice's pick, else the resolver's (exact name for the period).
    if (use_choice) check_choice(table, *options.columns);
    const column_resolution resolution = find_col(table.names, required_columns());
    statement_column_sources sources;
    bool chosen = false;
    std::vector<bool> settled;
    for (const std::string& name : statement_columns()) {
        const std::optional<std::string>* pick = use_choice ? pick_of(*options.columns, name) : nullptr;
        if (pick) {
            sources.emplace_back(name, *pick);
            settled.push_back(true);
            chosen = true;
            continue;
        }
        std::optional<std::string> header;
        if (name == sales_period) {
            header = exact_header(table, sales_period);
        } else {
            for (const auto& [required, found] : resolution)
                if (required == name) header = found;
        }
        settled.push_back(header.has_value());
        sources.emplace_back(name, header);
    }

    // The proposal fills what neither gave.
    const bool missing = std::find(settled.begin(), settled.end(), false) != settled.end();
    if (missing && options.propose_columns) {
        const column_choice proposal = propose_columns(first_rows(table, proposal_rows));
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (settled[i]) continue;
            const std::optional<std::string>* proposed = pick_of(proposal, sources[i].first);
            if (!proposed) continue;
            if (!*proposed && !may_be_absent(sources[i].first)) continue;
            sources[i].second = *proposed;
            settled[i] = true;
            chosen = true;
        }
    }

    // Required columns still unfound fail as the resolver fails; "Sales Period" is left to the
    // exact-name check after the cleaning, as without a choice.
    std::vector<std::string> unresolved;
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (!settled[i] && sources[i].first != sales_period) unresolved.push_back(sources[i].first);
    if (!unresolved.empty()) {
        processing_error failure("Kolom hilang: " + quoted_list(unresolved) + "\n" +
                                 "Kolom tersedia: " + quoted_list(table.names));
        failure.columns_not_found = true;
        throw failure;
    }

    // One header for two columns cannot be read both ways.
    std::map<std::string, std::string> claimed;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!settled[i] || !sources[i].second) continue;
        auto [at, fresh] = claimed.emplace(*sources[i].second, sources[i].first);
        if (!fresh) fail_chosen_twice(*sources[i].second, at->second, sources[i].first);
    }

    // Rename: a column that already carries a statement name it is not chosen for steps aside.
    for (std::string& name : table.names) {
        const bool statement_name = std::any_of(sources.begin(), sources.end(), [&](const auto& s) {
            return s.first == name && s.second && *s.second != name;
        });
        const bool chosen_header = claimed.count(name) != 0;
        if (statement_name && !chosen_header) name += " (not used)";
    }
    for (std::string& name : table.names) {
        auto found = claimed.find(name);
        if (found != claimed.end()) name = found->second;
    }
    const std::size_t file_columns = table.column_count();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (settled[i] && !sources[i].second)
            table.add_column(sources[i].first, fixed_text_column(not_in_report_text, table.row_count()));
    }
    return {std::move(sources), chosen, file_columns, layout != nullptr};
}

}  // namespace vantoro
