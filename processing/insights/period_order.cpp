// Reading sales periods as calendar times: the forms statements write months, quarters and days in.
#include "processing/insights/period_order.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace vantoro {

namespace {

struct token {
    bool number = false;
    std::string text;  // digits, or a lower-case word
};

// Splits at anything that is neither a letter nor a digit; a run of digits and a run of letters
// next to each other are two tokens ("2024Q1" is 2024, q, 1).
std::optional<std::vector<token>> tokens_of(std::string_view text) {
    std::vector<token> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) return std::nullopt;
        if (std::isdigit(c) || std::isalpha(c)) {
            const bool digits = std::isdigit(c) != 0;
            token t{digits, {}};
            while (i < text.size()) {
                const auto d = static_cast<unsigned char>(text[i]);
                if (d >= 0x80 || (digits ? !std::isdigit(d) : !std::isalpha(d))) break;
                t.text += static_cast<char>(std::tolower(d));
                ++i;
            }
            out.push_back(std::move(t));
        } else if (std::string_view(" -/._,'").find(static_cast<char>(c)) != std::string_view::npos) {
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<int> month_named(const std::string& word) {
    static constexpr std::array<std::string_view, 12> names = {"january", "february", "march",     "april",
                                                               "may",     "june",     "july",      "august",
                                                               "september", "october", "november", "december"};
    for (std::size_t m = 0; m < names.size(); ++m) {
        if (word.size() >= 3 && names[m].substr(0, word.size()) == word) return static_cast<int>(m) + 1;
        if (word == "sept" && m == 8) return 9;
    }
    return std::nullopt;
}

std::int64_t key(int year, int month, int day) {
    return std::int64_t{year} * 10000 + month * 100 + day;
}

bool valid(int year, int month, int day) {
    return year >= 1000 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::optional<std::int64_t> checked(int year, int month, int day) {
    if (!valid(year, month, day)) return std::nullopt;
    return key(year, month, day);
}

int number(const token& t) { return t.text.size() > 6 ? -1 : std::stoi(t.text); }

// A two-digit year is of this century.
int full_year(const token& t) {
    const int n = number(t);
    return t.text.size() == 2 ? 2000 + n : n;
}

}  // namespace

std::optional<std::int64_t> period_key(std::string_view period) {
    const std::optional<std::vector<token>> parsed = tokens_of(period);
    if (!parsed || parsed->empty()) return std::nullopt;
    const std::vector<token>& t = *parsed;

    if (t.size() == 1) {
        if (!t[0].number) return std::nullopt;
        const std::string& d = t[0].text;
        if (d.size() == 4) return checked(number(t[0]), 1, 1);
        if (d.size() == 6) return checked(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)), 1);
        if (d.size() == 8)
            return checked(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)), std::stoi(d.substr(6, 2)));
        return std::nullopt;
    }
    if (t.size() == 2) {
        const token& a = t[0];
        const token& b = t[1];
        if (a.number && b.number) {
            if (a.text.size() == 4) return checked(number(a), number(b), 1);  // 2024-01
            if (b.text.size() == 4) return checked(number(b), number(a), 1);  // 01/2024
            return std::nullopt;
        }
        if (!a.number && b.number) {  // Jan 2024, Jan-24
            if (const auto m = month_named(a.text); m && (b.text.size() == 4 || b.text.size() == 2))
                return checked(full_year(b), *m, 1);
            return std::nullopt;
        }
        if (a.number && !b.number && a.text.size() == 4) {  // 2024 Jan
            if (const auto m = month_named(b.text)) return checked(number(a), *m, 1);
        }
        return std::nullopt;
    }
    if (t.size() == 3) {
        const token& a = t[0];
        const token& b = t[1];
        const token& c = t[2];
        // Quarters: 2024-Q1, 2024Q1, Q1 2024, Q1-2024.
        if (a.number && a.text.size() == 4 && !b.number && b.text == "q" && c.number && c.text.size() == 1) {
            const int q = number(c);
            if (q < 1 || q > 4) return std::nullopt;
            return checked(number(a), (q - 1) * 3 + 1, 1);
        }
        if (!a.number && a.text == "q" && b.number && b.text.size() == 1 && c.number && c.text.size() == 4) {
            const int q = number(b);
            if (q < 1 || q > 4) return std::nullopt;
            return checked(number(c), (q - 1) * 3 + 1, 1);
        }
        if (a.number && b.number && c.number) {
            if (a.text.size() == 4) return checked(number(a), number(b), number(c));  // 2024-01-15
            if (c.text.size() != 4) return std::nullopt;
            const int first = number(a);
            const int second = number(b);
            // 15.01.2024 and 15/01/2024 when the first cannot be a month; month first otherwise.
            if (first > 12) return checked(number(c), second, first);
            return checked(number(c), first, second);
        }
        // 15 Jan 2024, Jan 15 2024
        if (a.number && !b.number && c.number && c.text.size() == 4) {
            if (const auto m = month_named(b.text)) return checked(number(c), *m, number(a));
        }
        if (!a.number && b.number && c.number && c.text.size() == 4) {
            if (const auto m = month_named(a.text)) return checked(number(c), *m, number(b));
        }
    }
    return std::nullopt;
}

}  // namespace vantoro
