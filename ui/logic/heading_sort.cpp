// Heading sort: keys are computed once per row, then the rows sort on (key, identifier).
#include "ui/logic/heading_sort.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "ui/logic/number_reading.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

std::string without_commas(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ',') out += c;
    return out;
}

std::optional<std::vector<double>> numeric_keys(const std::vector<std::string>& texts) {
    std::vector<double> keys;
    keys.reserve(texts.size());
    for (const auto& text : texts) {
        auto value = read_number(text.find(',') == std::string::npos ? text : without_commas(text));
        if (!value) return std::nullopt;
        keys.push_back(*value);
    }
    return keys;
}

// Ascending by number; NaN after everything else.
bool number_less(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

template <typename Key, typename Less>
std::vector<std::size_t> order_by(const std::vector<Key>& keys, const std::vector<int>& ids, bool reverse,
                                  Less less) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (less(keys[a], keys[b])) return true;
        if (less(keys[b], keys[a])) return false;
        return ids[a] < ids[b];
    });
    if (reverse) std::reverse(order.begin(), order.end());
    return order;
}

}  // namespace

std::vector<std::size_t> heading_sort_order(const std::vector<std::string>& texts,
                                            const std::vector<int>& ids, bool reverse) {
    if (texts.size() != ids.size())
        throw std::invalid_argument("heading sort: " + std::to_string(texts.size()) + " texts but " +
                                    std::to_string(ids.size()) + " row identifiers");
    if (auto numbers = numeric_keys(texts)) return order_by(*numbers, ids, reverse, number_less);

    std::vector<std::string> lowered;
    lowered.reserve(texts.size());
    for (const auto& text : texts) lowered.push_back(to_lower(text));
    // std::string compares bytes as unsigned char, and UTF-8 byte order is code point order.
    return order_by(lowered, ids, reverse, std::less<std::string>());
}

}  // namespace vantoro
