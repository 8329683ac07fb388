// The column proposal: the resolver's answer where it has one, then the words of each header
// weighed against the words statements use, checked against the header's values.
#include "processing/columns/column_proposal.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "processing/cleaning/numeric_cleaner.h"
#include "processing/columns/column_resolver.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

constexpr std::string_view sales_period = "Sales Period";

// A word (a whole word of the normalised header, or two in a row) and what it says for or
// against a column.
struct weighed_word {
    std::string_view word;
    double weight;
};

// The words statements use for each column, in statement_columns() order. A header scores the
// weights of the words it holds; the best header wins. Negative words mark columns that look
// alike but hold something else (a price or a fee is money, but not the royalty).
const std::vector<std::vector<weighed_word>>& column_words() {
    static const std::vector<std::vector<weighed_word>> words = {
        // Store Name
        {{"store", 10}, {"retailer", 10}, {"platform", 9}, {"dsp", 9}, {"dms", 9}, {"service", 7}, {"partner", 7},
         {"shop", 8}, {"channel", 7}, {"outlet", 8}, {"vendor", 5}, {"provider", 5}, {"merchant", 7},
         {"marketplace", 8},
         {"licensee", 6}, {"source", 3}, {"site", 3}, {"name", 1}, {"id", -4}, {"code", -3}, {"type", -6},
         {"country", -8}, {"territory", -8}, {"region", -8}},
        // Sales Region
        {{"country", 10}, {"territory", 10}, {"region", 10}, {"market", 8}, {"location", 6}, {"area", 5},
         {"geo", 6}, {"nation", 6}, {"sale", 1}, {"sales", 1}, {"currency", -8}, {"store", -4}},
        // Sales Type
        {{"type", 6}, {"sale type", 14}, {"sales type", 14}, {"usage", 4}, {"usage type", 9}, {"product", 5},
         {"product type", 9}, {"offer", 6}, {"offering", 6}, {"transaction", 5}, {"transaction type", 9},
         {"format", 5}, {"delivery", 4}, {"configuration", 5}, {"sale", 1}, {"media", 4},
         {"id", -4}, {"code", -2}, {"currency", -8}, {"store", -4}, {"country", -6}, {"name", -6},
         {"date", -8}},
        // Units of Sold
        {{"units", 10}, {"unit", 8}, {"quantity", 10}, {"qty", 10}, {"streams", 10}, {"stream", 8},
         {"plays", 10}, {"play", 7}, {"downloads", 9}, {"download", 7}, {"count", 6}, {"sold", 5},
         {"number", 3}, {"volume", 5}, {"spins", 9}, {"views", 8}, {"listens", 9}, {"usage", 6},
         {"track count", -8},
         {"price", -12}, {"revenue", -8}, {"royalty", -8}, {"amount", -8}, {"rate", -8}, {"earnings", -8},
         {"fee", -8}, {"per", -4}},
        // Final Royalty
        {{"royalty", 10}, {"royalties", 10}, {"earnings", 10}, {"earned", 10}, {"revenue", 7},
         {"payable", 9}, {"payout", 9}, {"amount", 6}, {"net", 5}, {"income", 7}, {"proceeds", 7},
         {"share", 4}, {"total", 2}, {"subtotal", 6}, {"sub total", 6}, {"paid", 6}, {"due", 4}, {"usd", 1},
         {"eur", 1}, {"value", 2},
         // An amount in the account's currency, beside the same amount in the currency of the sale,
         // is the one the account is paid (each outweighs "currency" below by 5).
         {"client currency", 15}, {"account currency", 15}, {"your currency", 15}, {"payee currency", 15},
         {"base currency", 15}, {"home currency", 15}, {"real", 3},
         {"gross", -6}, {"price", -8}, {"fee", -8}, {"fees", -8}, {"withheld", -10}, {"withholding", -10},
         {"tax", -8}, {"vat", -8}, {"commission", -6}, {"deduction", -6}, {"deductions", -6},
         {"rate", -6}, {"per", -5}, {"percent", -8}, {"percentage", -8}, {"currency", -10},
         {"exchange", -8}, {"units", -8}, {"quantity", -8}, {"id", -6}},
        // Sales Period
        {{"period", 10}, {"month", 9}, {"sale month", 10}, {"sales month", 10}, {"date", 7},
         {"statement period", 10}, {"reporting period", 10}, {"accounting period", 10}, {"quarter", 7},
         {"year", 4}, {"sale date", 9}, {"transaction date", 8}, {"royalty date", 9}, {"activity period", 10},
         {"week", 5},
         // When a sale was reported, accounted, confirmed or paid is not when it was made.
         {"report", -4}, {"reporting", -4}, {"confirmation", -6}, {"posted", -4}, {"accounted", -4},
         {"payment", -3}, {"paid", -3}},
    };
    return words;
}

// Whether `words` holds `phrase` (one word, or words separated by blanks) as consecutive words.
bool holds_phrase(const std::vector<std::string_view>& words, std::string_view phrase) {
    const std::vector<std::string_view> wanted = header_words(phrase);
    if (wanted.empty() || wanted.size() > words.size()) return false;
    for (std::size_t i = 0; i + wanted.size() <= words.size(); ++i)
        if (std::equal(wanted.begin(), wanted.end(), words.begin() + static_cast<std::ptrdiff_t>(i))) return true;
    return false;
}

// What the values of one column look like.
struct value_shape {
    std::size_t present = 0;   // non-missing cells
    std::size_t numbers = 0;   // of those, cells that read as numbers
    std::size_t whole = 0;     // of those, whole numbers
    std::size_t ledger = 0;    // cells that read "credit" or "debit": the side of a ledger line
};

value_shape shape_of(const column& col) {
    value_shape shape;
    for (std::size_t row = 0; row < col.size(); ++row) {
        if (col.is_missing(row)) continue;
        ++shape.present;
        if (col.is_text()) {
            const std::string lower = to_lower(trim(col.text(row)));
            shape.ledger += lower == "credit" || lower == "debit";
        }
        // Any of the cleaner's readings will do: a decimal comma ("12,3456") reads in the second.
        double v = col.is_number() ? col.number(row) : read_cell(col.text(row), number_reading::first);
        if (std::isnan(v) && col.is_text()) v = read_cell(col.text(row), number_reading::second);
        if (std::isnan(v)) continue;
        ++shape.numbers;
        shape.whole += std::floor(v) == v;
    }
    return shape;
}

double numeric_share(const value_shape& s) {
    return s.present == 0 ? 0.0 : static_cast<double>(s.numbers) / static_cast<double>(s.present);
}

// The score of header `h` for statement column `k` (statement_columns() order); negative or zero
// when the header does not fit.
double score(std::size_t k, const std::vector<std::string_view>& words, const value_shape& values) {
    double total = 0;
    bool positive = false;
    for (const weighed_word& w : column_words()[k]) {
        if (!holds_phrase(words, w.word)) continue;
        total += w.weight;
        positive = positive || w.weight > 1;
    }
    if (!positive) return 0;
    // "Total" on its own is the line's final amount: after the splits, shares and fees that the
    // columns before it apply to an "Amount".
    if (k == 4 && words.size() == 1 && words[0] == "total") total += 5;
    const double numeric = numeric_share(values);
    const bool has_values = values.present > 0;
    switch (k) {
        case 3:  // units: numbers, mostly whole
        case 4:  // royalty: numbers, often with cents
            if (has_values && numeric < 0.8) return 0;
            if (has_values && values.numbers > 0) {
                const double whole = static_cast<double>(values.whole) / static_cast<double>(values.numbers);
                total += k == 3 ? 2 * whole : 2 * (1 - whole);
            }
            break;
        case 5:  // period: anything a date or a text
            break;
        default:  // store, region, type: texts, not numbers
            if (has_values && numeric > 0.5) return 0;
            // A column of credits and debits tells the side of a ledger line, not what was sold.
            if (k == 2 && values.ledger * 2 > values.present) return 0;
            break;
    }
    return total;
}

}  // namespace

const std::vector<std::string>& statement_columns() {
    static const std::vector<std::string> names = {"Store Name",    "Sales Region",  "Sales Type",
                                                   "Units of Sold", "Final Royalty", "Sales Period"};
    return names;
}

bool may_be_absent(std::string_view required) {
    return required == "Sales Type" || required == "Sales Region" || required == sales_period;
}

column_choice propose_columns(const report_table& first_rows) { return propose_columns_and_runners_up(first_rows).choice; }

column_proposal propose_columns_and_runners_up(const report_table& first_rows) {
    const std::vector<std::string>& names = statement_columns();
    const std::vector<std::string>& headers = first_rows.names;
    std::vector<std::optional<std::size_t>> picked(names.size());
    std::vector<bool> taken(headers.size(), false);

    auto header_index = [&](const std::string& header) -> std::optional<std::size_t> {
        for (std::size_t h = 0; h < headers.size(); ++h)
            if (headers[h] == header && !taken[h]) return h;
        return std::nullopt;
    };
    // What loads without a choice keeps its columns: the resolver's answers first, then the
    // period under its exact name.
    const column_resolution resolution = find_col(headers, required_columns());
    for (std::size_t k = 0; k < resolution.size(); ++k) {
        if (!resolution[k].second) continue;
        if (auto h = header_index(*resolution[k].second)) {
            picked[k] = h;
            taken[*h] = true;
        }
    }
    if (auto h = header_index(std::string(sales_period))) {
        picked[5] = h;
        taken[*h] = true;
    }

    // The rest by score, best pair first, each header for one column at most.
    std::vector<std::vector<std::string_view>> words;
    std::vector<std::string> normalised;
    normalised.reserve(headers.size());
    for (const std::string& header : headers) normalised.push_back(normalize_column_name(header));
    for (const std::string& n : normalised) words.push_back(header_words(n));
    std::vector<value_shape> shapes;
    for (const column& col : first_rows.columns) shapes.push_back(shape_of(col));

    struct candidate {
        double score;
        std::size_t column;
        std::size_t header;
    };
    std::vector<candidate> candidates;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (picked[k]) continue;
        for (std::size_t h = 0; h < headers.size(); ++h) {
            if (taken[h]) continue;
            const double s = score(k, words[h], shapes[h]);
            if (s > 0) candidates.push_back({s, k, h});
        }
    }
    // Best score first; among equals, the earlier column of the statement, then the earlier header.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const candidate& a, const candidate& b) { return a.score > b.score; });
    std::vector<double> winning(names.size(), 0);
    for (const candidate& c : candidates) {
        if (picked[c.column] || taken[c.header]) continue;
        picked[c.column] = c.header;
        taken[c.header] = true;
        winning[c.column] = c.score;
    }

    column_proposal proposal;
    for (std::size_t k = 0; k < names.size(); ++k) {
        std::optional<std::string> header;
        if (picked[k]) header = headers[*picked[k]];
        proposal.choice.picks.emplace_back(names[k], header);
    }
    // The best other header of each column picked by score that fits it at least half as well
    // and was picked for no column: two amounts of one sale (in the account's currency and in
    // the sale's), or two names of one store.
    std::vector<bool> runner_found(names.size(), false);
    for (const candidate& c : candidates) {
        if (winning[c.column] == 0 || runner_found[c.column] || taken[c.header] ||
            c.score * 2 < winning[c.column])
            continue;
        runner_found[c.column] = true;
        proposal.runners_up.emplace_back(names[c.column], headers[c.header]);
    }
    return proposal;
}

}  // namespace vantoro
