// The column dialog's rules; see column_picks.h.
#include "ui/logic/column_picks.h"

#include <algorithm>

#include "processing/columns/column_proposal.h"

namespace vantoro {

namespace {

// The pick `choice` makes for `name`: nullopt when it makes none, otherwise the header (or
// nullopt for "not in this report").
std::optional<std::optional<std::string>> pick_of(const column_choice& choice, const std::string& name) {
    for (const auto& [required, header] : choice.picks)
        if (required == name) return header;
    return std::nullopt;
}

}  // namespace

column_picks picks_to_show(const std::vector<std::string>& headers, const column_choice& proposal,
                           const std::optional<column_choice>& preferred) {
    auto usable = [&](const std::string& name, const std::optional<std::string>& header) {
        if (!header) return may_be_absent(name);
        return std::find(headers.begin(), headers.end(), *header) != headers.end();
    };
    // A choice made for a report with other headers says nothing about this one.
    const bool preferred_applies = preferred && (!preferred->for_headers || *preferred->for_headers == headers);

    column_picks shown;
    for (const std::string& name : statement_columns()) {
        std::optional<std::string> header;
        if (auto pick = preferred_applies ? pick_of(*preferred, name) : std::nullopt; pick && usable(name, *pick)) {
            header = *pick;
        } else if (auto proposed = pick_of(proposal, name); proposed && usable(name, *proposed)) {
            header = *proposed;
        }
        shown.emplace_back(name, std::move(header));
    }
    return shown;
}

std::optional<header_chosen_twice> find_header_chosen_twice(const column_picks& picks) {
    for (std::size_t i = 0; i < picks.size(); ++i) {
        if (!picks[i].second) continue;
        for (std::size_t j = i + 1; j < picks.size(); ++j)
            if (picks[j].second == picks[i].second) return header_chosen_twice{*picks[i].second, picks[i].first, picks[j].first};
    }
    return std::nullopt;
}

std::string header_chosen_twice_sentence(const header_chosen_twice& twice) {
    return "\u201C" + twice.header + "\u201D is chosen for both " + twice.first_column + " and " + twice.second_column +
           "; choose one column for each.";
}

std::optional<std::string> picks_refusal(const column_picks& picks) {
    for (const auto& [name, header] : picks)
        if (!header && !may_be_absent(name)) return "Choose the column that holds " + name + ".";
    if (const auto twice = find_header_chosen_twice(picks)) return header_chosen_twice_sentence(*twice);
    return std::nullopt;
}

}  // namespace vantoro
