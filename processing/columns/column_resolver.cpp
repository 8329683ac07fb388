// Header normalisation, exact-then-fuzzy resolution of the required columns, and renaming.
#include "processing/columns/column_resolver.h"

#include "processing/quoted_list.h"
#include "processing/unicode_text.h"

namespace vantoro {

const std::vector<std::string>& required_columns() {
    static const std::vector<std::string> names = {"Store Name", "Sales Region", "Sales Type",
                                                   "Units of Sold", "Final Royalty"};
    return names;
}

std::string normalize_column_name(std::string_view name) {
    const std::string_view trimmed = trim(name);
    std::string out;
    out.reserve(trimmed.size());
    bool in_separator = false;
    // The lower-cased text is filtered as it is made, piece by piece, so a huge header costs
    // no more than its normalised form. Byte by byte: every byte of a multi-byte UTF-8
    // character is >= 0x80, so a letter outside a-z becomes part of a separator run as a whole.
    map_case_in_pieces(trimmed, letter_case::lower, [&](std::string_view lower) {
        for (char c : lower) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                if (in_separator && !out.empty()) out += ' ';
                in_separator = false;
                out += c;
            } else {
                in_separator = true;
            }
        }
    });
    return out;
}

void normalized_header_map::insert(std::string key, std::string header) {
    auto found = index_.find(key);
    if (found != index_.end()) {
        entries_[found->second].second = std::move(header);
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(header));
}

const std::string* normalized_header_map::find(std::string_view key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
}

std::vector<std::string_view> header_words(std::string_view normalised) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (start < normalised.size()) {
        std::size_t blank = normalised.find(' ', start);
        if (blank == std::string_view::npos) blank = normalised.size();
        if (blank > start) tokens.push_back(normalised.substr(start, blank - start));
        start = blank + 1;
    }
    return tokens;
}

normalized_header_map normalize_cols(const std::vector<std::string>& cols) {
    normalized_header_map map;
    for (const auto& col : cols) map.insert(normalize_column_name(col), col);
    return map;
}

namespace {

std::optional<std::string> resolve_one(const normalized_header_map& map, const std::string& target) {
    std::string wanted = normalize_column_name(target);
    if (const std::string* exact = map.find(wanted)) return *exact;
    auto tokens = header_words(wanted);
    for (const auto& [key, header] : map) {
        bool all_found = true;
        for (auto token : tokens) {
            if (key.find(token) == std::string::npos) {
                all_found = false;
                break;
            }
        }
        if (all_found) return header;
    }
    return std::nullopt;
}

}  // namespace

column_resolution find_col(const std::vector<std::string>& df_cols,
                           const std::vector<std::string>& target_names) {
    normalized_header_map map = normalize_cols(df_cols);
    column_resolution result;
    result.reserve(target_names.size());
    for (const auto& target : target_names) result.emplace_back(target, resolve_one(map, target));
    return result;
}

void resolve_required_columns(report_table& table) {
    column_resolution resolution = find_col(table.names, required_columns());

    std::vector<std::string> unresolved;
    for (const auto& [name, header] : resolution)
        if (!header) unresolved.push_back(name);
    if (!unresolved.empty()) {
        processing_error failure("Kolom hilang: " + quoted_list(unresolved) + "\n" +
                                 "Kolom tersedia: " + quoted_list(table.names));
        failure.columns_not_found = true;
        throw failure;
    }

    // Header -> its new name; a header claimed twice keeps the later claim.
    std::map<std::string, std::string, std::less<>> new_names;
    for (const auto& [name, header] : resolution) new_names[*header] = name;
    for (auto& name : table.names) {
        auto found = new_names.find(name);
        if (found != new_names.end()) name = found->second;
    }
}

}  // namespace vantoro
