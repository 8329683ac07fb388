// Currency codes come from ICU's list of ISO 4217 codes, so "USD" is a currency and "NET" is not.
#include "processing/statements/currencies.h"

#include <unicode/ucurr.h>
#include <unicode/uenum.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "processing/unicode_text.h"

namespace vantoro {

namespace {

const std::set<std::string>& currency_codes() {
    static const std::set<std::string> codes = [] {
        std::set<std::string> out;
        UErrorCode status = U_ZERO_ERROR;
        UEnumeration* all = ucurr_openISOCurrencies(UCURR_COMMON | UCURR_NON_DEPRECATED, &status);
        if (U_FAILURE(status) || !all) return out;
        int32_t length = 0;
        while (const char* code = uenum_next(all, &length, &status)) {
            if (U_FAILURE(status)) break;
            out.emplace(code, static_cast<std::size_t>(length));
        }
        uenum_close(all);
        return out;
    }();
    return codes;
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The ASCII words of a header, in order.
std::vector<std::string> ascii_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (ascii_letter(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

bool is_currency_code(std::string_view code) {
    return code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; }) &&
           currency_codes().count(std::string(code)) != 0;
}

std::optional<std::string> currency_in_header(std::string_view header) {
    for (const std::string& word : ascii_words(header))
        if (is_currency_code(word)) return word;
    return std::nullopt;
}

std::optional<std::size_t> currency_column(const report_table& table) {
    std::optional<std::size_t> best;
    int best_score = 0;
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        if (!table.columns[c].is_text()) continue;
        const std::vector<std::string> words = ascii_words(lower_ascii(table.names[c]));
        const auto has = [&](std::string_view w) { return std::find(words.begin(), words.end(), w) != words.end(); };
        if (!has("currency") && !has("ccy") && !has("curr")) continue;
        int score = 2;
        if (has("customer") || has("sale") || has("sales") || has("local") || has("retail") || has("price") ||
            has("original") || has("buyer"))
            score = 1;
        if (has("royalty") || has("royalties") || has("earnings") || has("payment") || has("payout") ||
            has("payable") || has("partner") || has("account") || has("reporting") || has("net"))
            score = 3;
        if (score > best_score) {
            best = c;
            best_score = score;
        }
    }
    return best;
}

row_currencies find_row_currencies(const statement_table& statement) {
    row_currencies out;
    const std::size_t rows = statement.table.row_count();
    std::optional<std::string> from_header;
    for (const auto& [name, header] : statement.source.columns)
        if (name == "Final Royalty" && header) from_header = currency_in_header(*header);
    const auto id_of = [&](std::string_view name) -> std::uint16_t {
        for (std::size_t i = 0; i < out.names.size(); ++i)
            if (out.names[i] == name) return static_cast<std::uint16_t>(i);
        if (out.names.size() + 1 >= row_currencies::no_currency) return row_currencies::no_currency;
        out.names.emplace_back(name);
        return static_cast<std::uint16_t>(out.names.size() - 1);
    };
    const std::uint16_t header_id = from_header ? id_of(*from_header) : row_currencies::no_currency;
    const std::optional<std::size_t> col = currency_column(statement.table);
    if (!col) {
        if (from_header) out.rows.assign(rows, header_id);
        return out;
    }
    out.rows.assign(rows, header_id);
    const column& cells = statement.table.columns[*col];
    // A statement names few currencies: remember the last text met, so most rows cost one compare.
    std::string last_text;
    std::uint16_t last_id = row_currencies::no_currency;
    bool have_last = false;
    for (std::size_t r = 0; r < rows; ++r) {
        if (cells.is_missing(r)) continue;
        const std::string_view raw = trim(cells.text(r));
        if (raw.empty()) continue;
        if (!have_last || raw != last_text) {
            std::string code(raw);
            if (code.size() == 3 && std::all_of(code.begin(), code.end(), ascii_letter))
                for (char& c : code)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            last_text = std::string(raw);
            last_id = id_of(code);
            have_last = true;
        }
        out.rows[r] = last_id;
    }
    // The header's currency counts only where a row relies on it.
    if (from_header && std::find(out.rows.begin(), out.rows.end(), header_id) == out.rows.end()) {
        out.names.erase(out.names.begin() + header_id);
        for (std::uint16_t& id : out.rows)
            if (id != row_currencies::no_currency && id > header_id) --id;
    }
    return out;
}

}  // namespace vantoro
