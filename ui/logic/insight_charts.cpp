#include "ui/logic/insight_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

#include "ui/logic/display_text.h"

namespace vantoro {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double finite_or_nan(double value) { return std::isfinite(value) ? value : nan; }

std::string percent(double share, int decimals) {
    if (!std::isfinite(share)) return display_number(share);
    return grouped_number(share * 100.0, decimals) + "%";
}

std::string count_text(std::size_t n) { return grouped_number(static_cast<double>(n), 0); }

std::string plural(std::size_t n, const std::string& one, const std::string& many) {
    return count_text(n) + " " + (n == 1 ? one : many);
}

std::string rate_text(double rate) { return grouped_number(rate, 6); }

// Category names must be distinct for a category axis: a second "X" becomes "X (2)".
std::vector<std::string> distinct_names(std::vector<std::string> names) {
    std::set<std::string> taken;
    for (std::string& name : names) {
        if (name.empty()) name = "(blank)";
        std::string candidate = name;
        for (int n = 2; !taken.insert(candidate).second; ++n) candidate = name + " (" + std::to_string(n) + ")";
        name = candidate;
    }
    return names;
}

period_chart make_period_chart(const report_insights& insights) {
    period_chart chart;
    const auto& periods = insights.periods;
    chart.period_count = periods.size();
    chart.calendar_order = insights.periods_in_calendar_order;
    chart.table.headings = {"Sales Period", "Royalty", "Units", "Royalty per unit"};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const period_point& p = periods[i];
        chart.table.rows.push_back(
            {p.period, display_number(p.royalty), display_number(p.units), display_number(p.rate)});
        if (i >= chart_period_limit) continue;
        names.push_back(p.period);
        chart.royalty.push_back(p.royalty);
        chart.units.push_back(p.units);
        chart.rate.push_back(finite_or_nan(p.rate));
    }
    chart.categories = distinct_names(std::move(names));

    if (periods.empty()) {
        chart.description = "No sales periods to chart: no kept row names a sales period.";
        return chart;
    }
    std::string text = "Royalty and units for " + plural(periods.size(), "sales period", "sales periods");
    text += periods.size() == 1 ? ", " + periods.front().period
                                : ", from " + periods.front().period + " to " + periods.back().period;
    text += chart.calendar_order ? ", in calendar order." : ", in text order.";
    const auto top = std::max_element(periods.begin(), periods.end(),
                                      [](const period_point& a, const period_point& b) { return a.royalty < b.royalty; });
    text += " Royalty is highest in " + top->period + " (" + grouped_number(top->royalty, 2) + ")";
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const period_point& p : periods)
        if (std::isfinite(p.rate)) {
            low = std::min(low, p.rate);
            high = std::max(high, p.rate);
        }
    if (low > high)
        text += "; no period has units to give a royalty per unit.";
    else if (low == high)
        text += "; royalty per unit is " + rate_text(low) + ".";
    else
        text += "; royalty per unit runs from " + rate_text(low) + " to " + rate_text(high) + ".";
    chart.description = std::move(text);
    if (periods.size() > chart_period_limit)
        chart.note = "The chart shows the first " + count_text(chart_period_limit) + " of " +
                     count_text(periods.size()) + " periods; \"Show as table\" lists them all.";
    return chart;
}

share_chart make_share_chart(const std::vector<share_row>& rows, const std::string& one, const std::string& many,
                             const std::string& heading) {
    share_chart chart;
    chart.table.headings = {heading,      "Share of units", "Share of royalty", "Royalty per unit", "Low (-10%)",
                            "High (+10%)", "Units",          "Royalty",          "Rows"};
    std::vector<std::string> names;
    for (const share_row& r : rows) {
        names.push_back(r.others ? std::string("Others") : r.name.value_or("(no " + one + ")"));
        chart.unit_share.push_back(r.unit_share * 100.0);
        chart.royalty_share.push_back(r.royalty_share * 100.0);
        chart.rate.push_back(finite_or_nan(r.rate));
        chart.low.push_back(finite_or_nan(r.low));
        chart.high.push_back(finite_or_nan(r.high));
    }
    chart.categories = distinct_names(std::move(names));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const share_row& r = rows[i];
        chart.table.rows.push_back({chart.categories[i], percent(r.unit_share, 2), percent(r.royalty_share, 2),
                                    display_number(r.rate), display_number(r.low), display_number(r.high),
                                    display_number(r.units), display_number(r.royalty), count_text(r.rows)});
    }

    const auto named = std::count_if(rows.begin(), rows.end(), [](const share_row& r) { return !r.others; });
    if (named == 0) {
        chart.description = "No " + many + " to chart: the report has no kept rows.";
        return chart;
    }
    const bool others = rows.back().others;
    std::string text = "Share of units and of royalty for ";
    text += named == 1 && !others ? "the one " + one
                                  : "the " + plural(static_cast<std::size_t>(named), one, many) + " with the largest royalty";
    text += others ? " and the others." : ".";
    const share_row& top = rows.front();
    text += " " + chart.categories.front() + " has the largest royalty, " + percent(top.royalty_share, 1) +
            " of all royalty and " + percent(top.unit_share, 1) + " of units";
    if (std::isfinite(top.rate))
        text += ", at " + rate_text(top.rate) + " per unit (" + rate_text(top.low) + " to " + rate_text(top.high) + ").";
    else
        text += ", on no units.";
    if (others)
        text += " The other " + many + " together hold " + percent(rows.back().royalty_share, 1) + " of royalty.";
    chart.description = std::move(text);
    return chart;
}

}  // namespace

std::string grouped_digits(std::string digits) {
    const std::size_t start = digits[0] == '-' ? 1 : 0;
    std::size_t end = digits.find('.');
    if (end == std::string::npos) end = digits.size();
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(end) - 3; at > static_cast<std::ptrdiff_t>(start); at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

std::string grouped_number(double value, int decimals) {
    if (!std::isfinite(value)) return display_number(value);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return grouped_digits(buffer);
}

std::string check_title(const std::string& kind) {
    static const std::pair<const char*, std::string> titles[] = {
        {"dropped", "Rows dropped"},
        {"zero_units", "Royalty on zero units"},
        {"negative", "Negative units or royalty"},
        {"few_rows", "Rates resting on fewer than " + std::to_string(few_rows_limit) + " rows"},
        {"repeated", "Rows repeated exactly"},
        {"median_differs", "Median rate differs from the mean by more than 10%"},
    };
    for (const auto& [name, title] : titles)
        if (kind == name) return title;
    return kind;
}

share_chart make_statement_chart(const std::vector<statement_info>& statements) {
    std::vector<share_row> rows;
    double units = 0, royalty = 0;
    for (const statement_info& s : statements) {
        if (s.status != statement_info::state::loaded) continue;
        share_row row;
        row.name = s.file_name;
        row.units = s.units;
        row.royalty = s.royalty;
        row.rate = s.royalty / s.units;
        row.low = row.rate * 0.9;
        row.high = row.rate * 1.1;
        row.rows = s.rows;
        units += s.units;
        royalty += s.royalty;
        rows.push_back(std::move(row));
    }
    for (share_row& row : rows) {
        row.unit_share = units != 0 ? row.units / units : 0;
        row.royalty_share = royalty != 0 ? row.royalty / royalty : 0;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const share_row& a, const share_row& b) { return a.royalty > b.royalty; });
    return make_share_chart(rows, "statement", "statements", "Statement");
}

void place_check_lines(insights_view& view, const std::vector<statement_info>& statements) {
    // Loaded statements in the order of their line offsets, which is their order in the report.
    std::vector<const statement_info*> loaded;
    for (const statement_info& s : statements)
        if (s.status == statement_info::state::loaded) loaded.push_back(&s);
    for (check_group& group : view.checks) {
        for (check_line& line : group.lines) {
            const statement_info* owner = nullptr;
            for (const statement_info* s : loaded)
                if (s->line_offset < line.line) owner = s;
            if (!owner) continue;
            line.place = owner->file_name + ", line " + std::to_string(line.line - owner->line_offset);
        }
    }
}

insights_view make_insights_view(const report_insights& insights) {
    insights_view view;
    view.periods = make_period_chart(insights);
    view.stores = make_share_chart(insights.top_stores, "store", "stores", "Store");
    view.regions = make_share_chart(insights.top_regions, "region", "regions", "Region");
    for (const data_check& check : insights.checks) {
        check_group group;
        group.kind = check.kind;
        group.title = check_title(check.kind);
        group.count = check.count;
        for (std::size_t i = 0; i < check.lines.size(); ++i)
            group.lines.push_back({check.lines[i], i < check.details.size() ? check.details[i] : std::string()});
        view.checks.push_back(std::move(group));
    }
    return view;
}

std::optional<std::size_t> row_at_line(const std::vector<std::uint32_t>& row_lines, std::uint32_t line) {
    const auto at = std::lower_bound(row_lines.begin(), row_lines.end(), line);
    if (at == row_lines.end() || *at != line) return std::nullopt;
    return static_cast<std::size_t>(at - row_lines.begin());
}

std::vector<std::pair<std::string, std::string>> row_cells(const report_table& table, std::size_t row) {
    std::vector<std::pair<std::string, std::string>> cells;
    if (row >= table.row_count()) return cells;
    for (std::size_t c = 0; c < table.column_count(); ++c)
        cells.emplace_back(table.names[c], display_text(table.columns[c], row));
    return cells;
}

}  // namespace vantoro
