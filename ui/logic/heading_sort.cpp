// Heading sort: keys are computed once per row, then the rows sort on (key, identifier).
#include "ui/logic/heading_sort.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "ui/logic/number_reading.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

std::string without_commas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ',') out += c;
    return out;
}

std::optional<double> number_key(std::string_view text) {
    return read_number(text.find(',') == std::string_view::npos ? text : without_commas(text));
}

// Ascending by number; NaN after everything else.
bool number_less(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// The texts of a column as distinct texts plus, per row, the index of its distinct text. Texts
// are told apart by address and length: rows showing one shared text share one entry, and
// equal texts stored apart simply get entries of their own (same key, so the order is the same).
struct distinct_texts {
    std::vector<std::string_view> texts;
    std::vector<std::size_t> of_row;
};

distinct_texts group_by_address(const std::vector<std::string_view>& texts) {
    distinct_texts out;
    out.of_row.reserve(texts.size());
    std::map<std::pair<const char*, std::size_t>, std::size_t> seen;
    for (std::string_view text : texts) {
        auto [it, added] = seen.try_emplace({text.data(), text.size()}, out.texts.size());
        if (added) out.texts.push_back(text);
        out.of_row.push_back(it->second);
    }
    return out;
}

template <typename Key, typename Less>
std::vector<std::size_t> order_by(const std::vector<Key>& keys, const std::vector<std::size_t>& key_of_row,
                                  const std::vector<int>& ids, bool reverse, Less less) {
    std::vector<std::size_t> order(key_of_row.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Key& ka = keys[key_of_row[a]];
        const Key& kb = keys[key_of_row[b]];
        if (less(ka, kb)) return true;
        if (less(kb, ka)) return false;
        return ids[a] < ids[b];
    });
    if (reverse) std::reverse(order.begin(), order.end());
    return order;
}

}  // namespace

std::vector<std::size_t> heading_sort_order(const std::vector<std::string_view>& texts,
                                            const std::vector<int>& ids, bool reverse) {
    if (texts.size() != ids.size())
        throw std::invalid_argument("heading sort: " + std::to_string(texts.size()) + " texts but " +
                                    std::to_string(ids.size()) + " row identifiers");
    const distinct_texts distinct = group_by_address(texts);

    std::vector<double> numbers;
    numbers.reserve(distinct.texts.size());
    for (std::string_view text : distinct.texts) {
        const std::optional<double> value = number_key(text);
        if (!value) break;
        numbers.push_back(*value);
    }
    if (numbers.size() == distinct.texts.size())
        return order_by(numbers, distinct.of_row, ids, reverse, number_less);

    std::vector<std::string> lowered;
    lowered.reserve(distinct.texts.size());
    for (std::string_view text : distinct.texts) lowered.push_back(to_lower(text));
    // std::string compares bytes as unsigned char, and UTF-8 byte order is code point order.
    return order_by(lowered, distinct.of_row, ids, reverse, std::less<std::string>());
}

std::vector<std::size_t> heading_sort_order(const std::vector<std::string>& texts,
                                            const std::vector<int>& ids, bool reverse) {
    return heading_sort_order(std::vector<std::string_view>(texts.begin(), texts.end()), ids, reverse);
}

}  // namespace vantoro
