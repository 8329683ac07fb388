// A royalty report as messy as the ones users receive, for the load benchmarks: 2,000 stores
// whose popularity follows a Zipf-like law (a few stores carry most rows), about 6% of store
// names outside ASCII and a few holding commas or quotes, 60 regions, 8 sales types written in
// 26 spellings, 12 periods, royalties with 2 to 10 decimals of which about 3% carry thousands
// separators, and eight columns. Header-only, like report_generator.h, whose random source and
// regions it shares.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/report_generator.h"

namespace vantoro::bench {

namespace detail {

// 26 spellings of 8 sales types; each inner list normalises to one type or to a near neighbour.
inline const std::vector<std::vector<std::string>>& messy_type_spellings() {
    static const std::vector<std::vector<std::string>> spellings = {
        {"Stream", "stream", "STREAM", "Stream ", " streaming"},
        {"Ad-Supported Stream", "ad supported stream", "Ad - Supported  Stream", "AD-SUPPORTED"},
        {"Premium Stream", "premium-stream", "PREMIUM STREAM"},
        {"Download", "download", "DL", "Permanent Download"},
        {"Radio", " radio", "Non-interactive Radio"},
        {"Video", "video", "Music Video"},
        {"UGC", "ugc"},
        {"Ringtone", "ringtone"},
    };
    return spellings;
}

inline std::string messy_store_name(std::uint32_t i, report_random& random) {
    static const char* plain[] = {"Northwind Music", "Lumen Streams", "Harbor Audio", "Pixel Radio",
                                  "Blue Finch", "Orbit Sound", "Maple Tunes", "Signal Box"};
    static const char* accented[] = {"Caf\xC3\xA9 Sonoro", "\xC3\x85ker Ljud", "M\xC3\xBCzik Market",
                                     "\xC3\x91" "and\xC3\xBA Discos", "\xE9\x9F\xB3\xE6\xA5\xBD\xE5\xBA\x97",
                                     "\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0"};
    const double pick = random.unit();
    std::string base;
    if (pick < 0.06)
        base = accented[i % std::size(accented)];
    else
        base = plain[i % std::size(plain)];
    base += " " + std::to_string(1000 + i);
    if (pick > 0.995) base += ", Inc.";        // a comma: quoted
    else if (pick > 0.990) base += " \"HQ\"";  // quotes: quoted and doubled
    return base;
}

}  // namespace detail

// Writes `rows` messy data rows to `path` (comma-separated, UTF-8, LF line ends) and returns the
// file's size in bytes. Throws std::runtime_error when the file cannot be written.
inline std::size_t write_messy_report(const std::string& path, std::size_t rows, std::uint64_t seed = 20241215) {
    detail::report_file_writer writer(path);
    report_random random(seed);
    const auto& regions = detail::regions();
    const auto& types = detail::messy_type_spellings();
    constexpr std::uint32_t store_count = 2000;

    std::vector<std::string> stores;
    std::vector<std::vector<std::uint32_t>> store_regions;
    for (std::uint32_t s = 0; s < store_count; ++s) {
        stores.push_back(detail::messy_store_name(s, random));
        std::vector<std::uint32_t> home(1 + random.below(4));
        for (auto& r : home) r = random.below(static_cast<std::uint32_t>(regions.size()));
        store_regions.push_back(std::move(home));
    }
    // Zipf-like popularity (exponent 1): the cumulative weights, searched by bisection.
    std::vector<double> cumulative(store_count);
    double total = 0;
    for (std::uint32_t s = 0; s < store_count; ++s) cumulative[s] = total += 1.0 / (s + 1);

    std::string& out = writer.text();
    out = "Sales Period,Store Name,Sales Region,Sales Type,ISRC,Track Title,Units of Sold,Final Royalty\n";
    char scratch[64];
    for (std::size_t row = 0; row < rows; ++row) {
        const double target = random.unit() * total;
        std::uint32_t lo = 0, hi = store_count - 1;
        while (lo < hi) {
            const std::uint32_t mid = (lo + hi) / 2;
            if (cumulative[mid] < target) lo = mid + 1; else hi = mid;
        }
        const std::uint32_t s = lo;
        const auto& home = store_regions[s];
        const auto& spellings = types[random.below(static_cast<std::uint32_t>(types.size()))];

        std::snprintf(scratch, sizeof scratch, "2024-%02u,", 1 + random.below(12));
        out += scratch;
        detail::append_field(out, stores[s]);
        out += ',';
        detail::append_field(out, regions[home[random.below(static_cast<std::uint32_t>(home.size()))]]);
        out += ',';
        out += spellings[random.below(static_cast<std::uint32_t>(spellings.size()))];
        std::snprintf(scratch, sizeof scratch, ",QZ%02uA%07u,", random.below(100), random.below(10'000'000));
        out += scratch;
        if (random.chance(0.03))
            std::snprintf(scratch, sizeof scratch, "\"Track %u, Live\",", random.below(50000));
        else
            std::snprintf(scratch, sizeof scratch, "Track %u,", random.below(50000));
        out += scratch;
        const double units = std::floor(std::exp(random.unit() * 10.0));
        std::snprintf(scratch, sizeof scratch, "%.0f,", units);
        out += scratch;
        if (random.chance(0.03)) {
            // A large payout line, written with thousands separators (and so quoted).
            std::string amount;
            detail::append_us_amount(amount, 1000 + units * (1 + random.unit() * 50));
            detail::append_field(out, amount);
        } else {
            const double royalty = units * (0.0005 + random.unit() * 0.01) * (random.chance(0.005) ? -1 : 1);
            const int decimals = 2 + static_cast<int>(random.below(9));
            std::snprintf(scratch, sizeof scratch, "%.*f", decimals, royalty);
            out += scratch;
        }
        out += '\n';
        writer.flush();
    }
    return writer.finish();
}

}  // namespace vantoro::bench
