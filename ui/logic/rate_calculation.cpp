// The calculator's arithmetic and look-ups. Numbers are formatted with std::to_chars, which
// rounds exactly from the binary value with ties to even and ignores the C locale.
#include "ui/logic/rate_calculation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "ui/logic/number_reading.h"
#include "processing/unicode_text.h"

namespace vantoro {

std::string format_fixed(double value, int decimals, bool grouped) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";

    // The largest double has 309 integer digits; the decimals asked for here are few.
    std::string plain(330 + static_cast<std::size_t>(decimals), '\0');
    auto result = std::to_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed, decimals);
    plain.resize(static_cast<std::size_t>(result.ptr - plain.data()));
    if (!grouped) return plain;

    std::size_t digits_begin = plain[0] == '-' ? 1 : 0;
    std::size_t digits_end = plain.find('.');
    if (digits_end == std::string::npos) digits_end = plain.size();
    std::string out = plain.substr(0, digits_begin);
    for (std::size_t i = digits_begin; i < digits_end; ++i) {
        if (i > digits_begin && (digits_end - i) % 3 == 0) out += ',';
        out += plain[i];
    }
    out += plain.substr(digits_end);
    return out;
}

std::string result_line(double units, double rate) {
    return "Hasil: " + format_fixed(units, 0, true) + " \u00D7 " + format_fixed(rate, 6, false) + " = " +
           format_fixed(units * rate, 2, true);
}

std::string store_text(const column& store_names, std::size_t row) {
    if (store_names.is_number()) {
        // Never produced by processing; a number column still has a text form.
        return store_names.is_missing(row) ? "nan" : std::to_string(store_names.number(row));
    }
    return std::string(trim(store_names.text_form(row)));
}

std::vector<std::string> store_choices(const report_table& detail_ext) {
    const column& stores = detail_ext["Store Name"];
    std::set<std::string> distinct;
    for (std::size_t r = 0; r < stores.size(); ++r) distinct.insert(store_text(stores, r));
    return {distinct.begin(), distinct.end()};
}

namespace {

// The text of a text cell, or nullopt when it is missing (or the column holds numbers).
std::optional<std::string_view> present_text(const column& col, std::size_t row) {
    if (!col.is_text()) return std::nullopt;
    return col.text_if_present(row);
}

}  // namespace

store_options options_for_store(const report_table& detail_ext, std::string_view store) {
    const column& stores = detail_ext["Store Name"];
    const column& types = detail_ext["Sales Type"];
    const column& regions = detail_ext["Sales Region"];
    store_options out;
    std::set<std::string> distinct_types;
    std::set<std::string> distinct_regions;
    for (std::size_t r = 0; r < stores.size(); ++r) {
        if (store_text(stores, r) != store) continue;
        ++out.rows;
        if (auto t = present_text(types, r)) distinct_types.emplace(*t);
        if (auto g = present_text(regions, r)) distinct_regions.emplace(*g);
    }
    out.types.assign(distinct_types.begin(), distinct_types.end());
    out.regions.assign(distinct_regions.begin(), distinct_regions.end());
    return out;
}

std::optional<std::size_t> find_detail_row(const report_table& detail_ext, std::string_view store,
                                           std::string_view type, std::string_view region) {
    const column& stores = detail_ext["Store Name"];
    const column& types = detail_ext["Sales Type"];
    const column& regions = detail_ext["Sales Region"];
    for (std::size_t r = 0; r < stores.size(); ++r) {
        if (present_text(types, r) != type || present_text(regions, r) != region) continue;
        if (store_text(stores, r) == store) return r;
    }
    return std::nullopt;
}

std::optional<std::string> calculate_rate(const report_table* detail_ext, const rate_query& query) {
    auto units = read_number(query.units_text);
    if (!units) throw processing_error("Total Unit is not a number: '" + query.units_text + "'");
    if (!detail_ext) throw processing_error("No report is loaded yet: load a CSV file first.");
    auto row = find_detail_row(*detail_ext, query.store, query.type, query.region);
    if (!row) return std::nullopt;
    const column& rates = (*detail_ext)[query.rate_column];
    double rate = std::numeric_limits<double>::quiet_NaN();
    if (rates.is_number())
        rate = rates.number(*row);
    else if (auto text = rates.text_if_present(*row))
        rate = read_number(*text).value_or(rate);
    return result_line(*units, rate);
}

}  // namespace vantoro
