// A realistic royalty report of any size, for benchmarks and for measuring peak memory:
// about 2,000 stores (each selling in one to three of 60 regions), 8 sales types written in mixed
// spellings, 12 periods, US-style royalties ("1,234.56", quoted when they hold a comma), titles
// that sometimes need quotes, a few non-ASCII names and about 1% empty cells.
// Header-only, so that every benchmark and tool can use it without a library of its own.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantoro::bench {

// A small, fast, deterministic generator (SplitMix64); the same seed gives the same report.
class report_random {
public:
    explicit report_random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>((next() >> 32) * n >> 32); }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }

private:
    std::uint64_t state_;
};

struct report_shape {
    std::size_t rows = 1'000'000;
    std::uint32_t stores = 2000;
    double empty_cell_share = 0.01;
    std::uint64_t seed = 20240101;
};

namespace detail {

inline const std::vector<std::string>& regions() {
    static const std::vector<std::string> names = [] {
        const char* base[] = {
            "Indonesia", "Malaysia", "Singapore", "Thailand", "Philippines", "Vietnam", "Japan",
            "South Korea", "Taiwan", "Hong Kong", "India", "Australia", "New Zealand",
            "United States", "Canada", "Mexico", "Brazil", "Argentina", "Chile", "Colombia", "Peru",
            "United Kingdom", "Ireland", "France", "Germany", "Netherlands", "Belgium",
            "Switzerland", "Austria", "Italy", "Spain", "Portugal", "Sweden", "Norway", "Denmark",
            "Finland", "Poland", "Czechia", "Hungary", "Romania", "Greece", "T\xC3\xBCrkiye",
            "Israel", "Saudi Arabia", "United Arab Emirates", "Egypt", "Morocco", "Nigeria",
            "Kenya", "South Africa", "Ghana", "Pakistan", "Bangladesh", "Sri Lanka", "Nepal",
            "Cambodia", "Myanmar", "R\xC3\xA9union", "Cura\xC3\xA7" "ao", "Other"};
        return std::vector<std::string>(std::begin(base), std::end(base));
    }();
    return names;
}

// Mixed spellings of the 8 sales types; each inner list normalises to one type.
inline const std::vector<std::vector<std::string>>& sales_type_spellings() {
    static const std::vector<std::vector<std::string>> spellings = {
        {"Stream", "stream ", "STREAM"},
        {"Ad-Supported Stream", "ad supported stream", "Ad - Supported  Stream"},
        {"Premium Stream", "premium-stream"},
        {"Download", "download"},
        {"Radio", " radio"},
        {"Video", "video"},
        {"UGC", "ugc"},
        {"Ringtone", "ringtone"},
    };
    return spellings;
}

inline std::string store_name(std::uint32_t i) {
    static const char* brands[] = {"Spotify", "Apple Music", "YouTube Music", "Deezer", "Tidal",
                                   "Amazon Music", "JOOX", "Resso", "Boomplay", "Anghami",
                                   "Pandora", "SoundCloud", "Napster", "Qobuz", "KKBOX",
                                   "Melon", "Gaana", "JioSaavn", "Yandex", "M\xC3\xBCzik Market"};
    return std::string(brands[i % std::size(brands)]) + " " + std::to_string(1000 + i);
}

// Appends `value` with two decimals and "," between thousands ("1,234.56").
inline void append_us_amount(std::string& out, double value) {
    char digits[32];
    int n = std::snprintf(digits, sizeof digits, "%.2f", value);
    const int int_len = n - 3;
    for (int i = 0; i < int_len; ++i) {
        if (i > 0 && (int_len - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    out.append(digits + int_len, 3);
}

// Collects a report's text and writes it to its file in pieces of about a megabyte.
class report_file_writer {
public:
    explicit report_file_writer(const std::string& path) : path_(path), file_(std::fopen(path.c_str(), "wb")) {
        if (!file_) throw std::runtime_error("cannot write " + path);
    }
    ~report_file_writer() {
        if (file_) std::fclose(file_);
    }
    report_file_writer(const report_file_writer&) = delete;
    report_file_writer& operator=(const report_file_writer&) = delete;

    std::string& text() { return out_; }
    // Writes what was collected once it is large, or always when `now`.
    void flush(bool now = false) {
        if (!now && out_.size() < (1u << 20)) return;
        if (std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) throw std::runtime_error("cannot write " + path_);
        written_ += out_.size();
        out_.clear();
    }
    // Writes the rest and closes the file; returns the bytes written in all.
    std::size_t finish() {
        flush(true);
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0) throw std::runtime_error("cannot write " + path_);
        return written_;
    }

private:
    std::string path_;
    std::FILE* file_;
    std::string out_;
    std::size_t written_ = 0;
};

inline void append_field(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace detail

// Writes a report of `shape.rows` data rows to `path` (comma-separated, UTF-8, LF line ends) and
// returns its size in bytes. Throws std::runtime_error when the file cannot be written.
inline std::size_t write_report(const std::string& path, const report_shape& shape = {}) {
    detail::report_file_writer writer(path);
    report_random random(shape.seed);
    const auto& regions = detail::regions();
    const auto& types = detail::sales_type_spellings();

    // Each store sells in one to three regions.
    std::vector<std::string> stores;
    std::vector<std::vector<std::uint32_t>> store_regions;
    for (std::uint32_t s = 0; s < shape.stores; ++s) {
        stores.push_back(detail::store_name(s));
        std::vector<std::uint32_t> home(1 + random.below(3));
        for (auto& r : home) r = random.below(static_cast<std::uint32_t>(regions.size()));
        store_regions.push_back(std::move(home));
    }

    std::string& out = writer.text();
    out = "Sales Period,Store Name,Sales Region,Sales Type,Artist,Track Title,Units of Sold,Final Royalty (USD)\n";
    auto empty = [&] { return random.chance(shape.empty_cell_share); };
    char scratch[48];
    for (std::size_t row = 0; row < shape.rows; ++row) {
        const std::uint32_t s = random.below(shape.stores);
        const auto& home = store_regions[s];
        const auto& spellings = types[random.below(static_cast<std::uint32_t>(types.size()))];

        if (!empty()) {
            std::snprintf(scratch, sizeof scratch, "2024-%02u", 1 + random.below(12));
            out += scratch;
        }
        out += ',';
        if (!empty()) detail::append_field(out, stores[s]);
        out += ',';
        if (!empty()) out += regions[home[random.below(static_cast<std::uint32_t>(home.size()))]];
        out += ',';
        if (!empty()) out += spellings[random.below(static_cast<std::uint32_t>(spellings.size()))];
        out += ',';
        if (!empty()) {
            std::snprintf(scratch, sizeof scratch, "Artist Name %u", random.below(5000));
            out += scratch;
        }
        out += ',';
        if (!empty()) {
            // About one title in twenty holds a comma and so needs quotes.
            if (random.chance(0.05))
                std::snprintf(scratch, sizeof scratch, "\"Track Title %u, Live\"", random.below(20000));
            else
                std::snprintf(scratch, sizeof scratch, "Track Title %u", random.below(20000));
            out += scratch;
        }
        out += ',';
        // Most lines carry a few plays; a few carry tens of thousands.
        const double units = std::floor(std::exp(random.unit() * 11.0));
        if (!empty()) {
            std::snprintf(scratch, sizeof scratch, "%.0f", units);
            out += scratch;
        }
        out += ',';
        if (!empty()) {
            const double royalty = units * (0.001 + random.unit() * 0.1);
            std::string amount;
            detail::append_us_amount(amount, royalty);
            detail::append_field(out, amount);
        }
        out += '\n';
        writer.flush();
    }
    return writer.finish();
}

// Writes a report of one store that sold in `periods` distinct periods, one row each, spread
// over `regions` regions (comma-separated, UTF-8, LF line ends), and returns its size in bytes.
// Every detail row of that store carries its whole period list, so the report tests that the
// list is stored once, however many rows show it. Throws std::runtime_error when the file cannot
// be written.
inline std::size_t write_many_periods_report(const std::string& path, std::uint32_t periods = 100'000,
                                             std::uint32_t regions = 1'000) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    std::string out = "Store Name,Sales Type,Sales Region,Units of Sold,Final Royalty,Sales Period\n";
    char row[96];
    for (std::uint32_t p = 0; p < periods; ++p) {
        std::snprintf(row, sizeof row, "Store,Stream,R%04u,3,1.25,W%07u\n", p % regions, p);
        out += row;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    std::fclose(file);
    if (!written) throw std::runtime_error("cannot write " + path);
    return out.size();
}

}  // namespace vantoro::bench
