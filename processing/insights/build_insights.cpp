// The insights: a few passes over arrays the load already holds (numbers, group ids per row),
// sized once, so that they add little to a load's time and memory.
#include "processing/insights/build_insights.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "processing/insights/period_order.h"
#include "processing/parallel_parts.h"
#include "processing/quoted_list.h"

namespace vantoro {

namespace {

constexpr std::size_t top_count = 10;

std::string number_text(double value) {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

// `value` to six significant digits, as a sentence shows a rate.
std::string rounded_text(double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.6g", value);
    return digits;
}

// Adds `line` and its detail while fewer than check_lines_kept are kept.
void note(data_check& check, std::uint32_t line, std::string detail) {
    if (check.lines.size() >= check_lines_kept) return;
    check.lines.push_back(line);
    check.details.push_back(std::move(detail));
}

bool same_row(const report_table& table, std::size_t a, std::size_t b) {
    for (const column& col : table.columns) {
        if (col.is_missing(a) != col.is_missing(b)) return false;
        if (col.is_missing(a)) continue;
        if (col.is_text() ? col.text(a) != col.text(b) : col.number(a) != col.number(b)) return false;
    }
    return true;
}

std::string group_name(const text_key_index& keys, std::uint32_t id) {
    return keys.is_missing(id) ? std::string("(none)") : quoted_item(keys.text(id));
}

double rate_of(const group_totals& t) { return t.royalty.sum / t.units.sum; }

// The ten largest groups of `keys` by royalty (ties in group order), then "Others".
std::vector<share_row> top_shares(const text_key_index& keys, const std::vector<group_totals>& totals) {
    double all_units = 0, all_royalty = 0;
    {
        compensated_sum u, r;
        for (const group_totals& t : totals) {
            u.add(t.units.sum);
            r.add(t.royalty.sum);
        }
        all_units = u.sum;
        all_royalty = r.sum;
    }
    const std::vector<std::uint32_t>& order = keys.group_order();
    std::vector<std::uint32_t> by_royalty(order);
    std::stable_sort(by_royalty.begin(), by_royalty.end(), [&](std::uint32_t a, std::uint32_t b) {
        return totals[a].royalty.sum > totals[b].royalty.sum;
    });
    auto share = [](double part, double whole) { return whole == 0 ? 0.0 : part / whole; };
    auto row_of = [&](std::optional<std::string> name, bool others, double units, double royalty,
                      std::size_t rows) {
        share_row row;
        row.name = std::move(name);
        row.others = others;
        row.units = units;
        row.royalty = royalty;
        row.rate = royalty / units;
        row.low = row.rate * 0.9;
        row.high = row.rate * 1.1;
        row.unit_share = share(units, all_units);
        row.royalty_share = share(royalty, all_royalty);
        row.rows = rows;
        return row;
    };
    std::vector<share_row> rows;
    for (std::size_t i = 0; i < by_royalty.size() && i < top_count; ++i) {
        const std::uint32_t id = by_royalty[i];
        std::optional<std::string> name;
        if (!keys.is_missing(id)) name = std::string(keys.text(id));
        rows.push_back(row_of(std::move(name), false, totals[id].units.sum, totals[id].royalty.sum, totals[id].rows));
    }
    if (by_royalty.size() > top_count) {
        compensated_sum units, royalty;
        std::size_t count = 0;
        for (std::size_t i = top_count; i < by_royalty.size(); ++i) {
            units.add(totals[by_royalty[i]].units.sum);
            royalty.add(totals[by_royalty[i]].royalty.sum);
            count += totals[by_royalty[i]].rows;
        }
        rows.push_back(row_of(std::string("Others"), true, units.sum, royalty.sum, count));
    }
    return rows;
}

void fill_periods(report_insights& insights, const summary_groups& groups) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t id : groups.periods.group_order())
        if (!groups.periods.is_missing(id)) ids.push_back(id);
    std::vector<std::int64_t> keys(groups.periods.size(), 0);
    bool calendar = !ids.empty();
    for (std::uint32_t id : ids) {
        const std::optional<std::int64_t> k = period_key(groups.periods.text(id));
        if (!k) {
            calendar = false;
            break;
        }
        keys[id] = *k;
    }
    // Text order already; calendar order keeps it among periods of one calendar time.
    if (calendar)
        std::stable_sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    insights.periods_in_calendar_order = calendar;
    for (std::uint32_t id : ids) {
        const group_totals& t = groups.period_totals[id];
        insights.periods.push_back({std::string(groups.periods.text(id)), t.units.sum, t.royalty.sum, rate_of(t)});
    }
}

// The checks "zero_units" and "negative" from the rows the row pass found (the first
// check_lines_kept of each, in row order) and their counts.
void note_zero_units_and_negative(const column& units, const column& royalty, const std::vector<std::uint32_t>& lines,
                                  const std::vector<std::size_t>& zero_rows, const std::vector<std::size_t>& negative_rows,
                                  data_check& zero, data_check& negative) {
    const std::vector<double>& u = units.values();
    const std::vector<double>& r = royalty.values();
    for (const std::size_t row : zero_rows) note(zero, lines[row], "Royalty " + number_text(r[row]) + " on 0 units");
    for (const std::size_t row : negative_rows) {
        std::string detail = u[row] < 0 && r[row] < 0 ? "Units " + number_text(u[row]) + " and royalty " + number_text(r[row])
                             : u[row] < 0             ? "Units " + number_text(u[row])
                                                      : "Royalty " + number_text(r[row]);
        note(negative, lines[row], detail + " (a refund or a void)");
    }
}

data_check few_rows(summary_groups& groups, const std::vector<std::uint32_t>& lines) {
    data_check check{"few_rows", 0, {}, {}};
    std::vector<bool> few_store(groups.store_totals.size()), few_region(groups.region_totals.size());
    for (std::size_t id = 0; id < few_store.size(); ++id)
        check.count += few_store[id] = groups.store_totals[id].rows < few_rows_limit;
    for (std::size_t id = 0; id < few_region.size(); ++id)
        check.count += few_region[id] = groups.region_totals[id].rows < few_rows_limit;
    if (check.count == 0) return check;
    // Every region is known to the index by now, so a look-up adds none; the scan ends once the
    // lines to keep are found, which for a report with many small groups is soon.
    const std::size_t rows = lines.size();
    for (std::size_t row = 0; row < rows && check.lines.size() < check_lines_kept; ++row) {
        const std::uint32_t s = groups.row_stores[row];
        const std::uint32_t r = groups.regions.id_of_row(row);
        if (!few_store[s] && !few_region[r]) continue;
        std::string detail;
        if (few_store[s])
            detail = "Store " + group_name(groups.stores, s) + " rests on " + std::to_string(groups.store_totals[s].rows) +
                     (groups.store_totals[s].rows == 1 ? " row" : " rows");
        if (few_region[r])
            detail += (detail.empty() ? "" : "; ") + std::string("Region ") + group_name(groups.regions, r) +
                      " rests on " + std::to_string(groups.region_totals[r].rows) +
                      (groups.region_totals[r].rows == 1 ? " row" : " rows");
        note(check, lines[row], std::move(detail));
    }
    return check;
}

// The rows seen one by one: each row's per-unit rate (royalty / units, in single precision) filed
// under its store, and the rows with a royalty on zero units or with negative units or royalty.
struct filed_rows {
    // Store s's rates, in row order: rates[begin[s]] up to (not including) rates[end[s]]. A
    // store's place holds all its rows; rows without units leave the end of it unused.
    mapped_array<float> rates;
    std::vector<std::size_t> begin, end;
    std::vector<std::size_t> zero_unit_rows, negative_rows;  // the first check_lines_kept of each
    std::size_t zero_units = 0, negative = 0;
};

// One pass over the kept rows, which the groups have counted by store.
filed_rows file_rows(const summary_groups& groups, const column& units, const column& royalty) {
    const std::vector<double>& u = units.values();
    const std::vector<double>& r = royalty.values();
    const std::size_t stores = groups.store_totals.size();
    filed_rows filed;
    filed.begin.resize(stores);
    for (std::size_t s = 0, at = 0; s < stores; ++s) {
        filed.begin[s] = at;
        at += groups.store_totals[s].rows;
    }
    filed.end = filed.begin;
    filed.rates = mapped_array<float>(u.size());
    filed.rates.set_size(u.size());
    float* rates = filed.rates.data();
    std::size_t* next = filed.end.data();
    for (std::size_t row = 0; row < u.size(); ++row) {
        if (u[row] < 0 || r[row] < 0) {
            if (++filed.negative <= check_lines_kept) filed.negative_rows.push_back(row);
        }
        if (u[row] != 0) {
            rates[next[groups.row_stores[row]]++] = static_cast<float>(r[row] / u[row]);
        } else if (r[row] != 0) {
            if (++filed.zero_units <= check_lines_kept) filed.zero_unit_rows.push_back(row);
        }
    }
    return filed;
}

// The per-unit rates of the rows filed by group (region): group g's rates are
// rates[begin[g]] up to (not including) rates[end[g]], in row order; rows without units leave the
// end of a group's place unused.
struct filed_rates {
    mapped_array<float> rates;
    std::vector<std::size_t> begin, end;
};

filed_rates file_rates(const narrow_ids& row_groups, const std::vector<group_totals>& totals, const column& units,
                       const column& royalty) {
    const std::vector<double>& u = units.values();
    const std::vector<double>& r = royalty.values();
    filed_rates filed;
    filed.begin.resize(totals.size());
    for (std::size_t g = 0, at = 0; g < totals.size(); ++g) {
        filed.begin[g] = at;
        at += totals[g].rows;
    }
    filed.end = filed.begin;
    filed.rates = mapped_array<float>(u.size());
    filed.rates.set_size(u.size());
    float* rates = filed.rates.data();
    std::size_t* next = filed.end.data();
    for (std::size_t row = 0; row < u.size(); ++row)
        if (u[row] != 0) rates[next[row_groups[row]]++] = static_cast<float>(r[row] / u[row]);
    return filed;
}

// What a group's rates tell of its median: how many there are, how many of them lie above the
// band mean ± 10% and how many below it, and how many are no finite number.
struct rate_tally {
    std::uint32_t rates = 0, above = 0, below = 0, unordered = 0;
};

// The groups of one kind whose median differs from their mean, with their medians and means.
struct median_verdicts {
    std::size_t count = 0;
    std::vector<std::uint8_t> reported;  // by group id: reported and shown
    std::vector<double> medians, means;
};

// Groups (stores or regions) whose median per-row rate differs from their mean (total royalty /
// total units) by more than 10%, from the rates filed by group (single precision: ample to tell a
// median from a mean 10% away). The rates are reordered.
//
// Sorted, a group's rates below the band come first and those above it last. So with n rates and
// k = n / 2, the median (rate k, or the mean of rates k - 1 and k for even n) lies above the
// band when more than k rates do, below it when more than k do, and inside it when fewer than k
// do on either side. Every group is judged from these counts; its median is found (in linear
// time) only where the counts leave it open (exactly k rates beyond an edge for even n, or a rate
// that is no finite number) or where it is shown: for the first groups reported. Groups are
// shared out among `threads` threads by their rows.
median_verdicts judge_medians(const std::vector<group_totals>& totals, float* rates,
                              const std::vector<std::size_t>& begin, const std::vector<std::size_t>& end,
                              std::size_t row_count, std::size_t threads) {
    median_verdicts verdicts;
    const std::size_t groups = totals.size();
    std::vector<double>& means = verdicts.means;
    means.resize(groups);
    for (std::size_t g = 0; g < groups; ++g) means[g] = rate_of(totals[g]);
    auto tolerance = [&](std::size_t g) { return 0.1 * std::fabs(means[g]); };
    const std::size_t parts = part_count(row_count, std::size_t{1} << 16, threads);
    // Part `part`'s groups: those whose place begins in its share of the rows.
    auto for_groups_of = [&](std::size_t part, auto&& work) {
        const std::size_t from = part_begin(row_count, parts, part), to = part_begin(row_count, parts, part + 1);
        for (std::size_t g = 0; g < groups; ++g)
            if (begin[g] >= from && begin[g] < to) work(g);
    };
    // Counted without branches on the rates, whose spread would make them unpredictable.
    std::vector<rate_tally> tallies(groups);
    run_parts(parts, [&](std::size_t part) {
        for_groups_of(part, [&](std::size_t g) {
            rate_tally t;
            const double mean = means[g], band = tolerance(g);
            for (std::size_t i = begin[g]; i < end[g]; ++i) {
                const double away = static_cast<double>(rates[i]) - mean;
                t.above += away > band;
                t.below += away < -band;
                t.unordered += !std::isfinite(rates[i]);
            }
            t.rates = static_cast<std::uint32_t>(end[g] - begin[g]);
            tallies[g] = t;
        });
    });
    // Each group judged. Ids are numbered in the order the groups are first met, so the first
    // groups reported are the lowest ids: the first check_lines_kept of them are shown.
    // `take`: the group's median is found (shown, or left open by the counts).
    std::vector<std::uint8_t> take(groups, 0), open(groups, 0);
    std::size_t shown = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        const rate_tally& t = tallies[g];
        if (t.rates == 0 || !std::isfinite(means[g])) continue;
        const std::uint32_t k = t.rates / 2;
        if (t.unordered > 0 || (t.rates % 2 == 0 && (t.above == k || t.below == k))) {
            take[g] = open[g] = 1;
        } else if (t.above > k || t.below > k) {
            ++verdicts.count;
            take[g] = shown < check_lines_kept;
            shown += take[g];
        }
    }
    verdicts.medians.assign(groups, 0);
    verdicts.reported.assign(groups, 0);
    run_parts(parts, [&](std::size_t part) {
        for_groups_of(part, [&](std::size_t g) {
            if (!take[g]) return;
            const std::size_t n = end[g] - begin[g];
            float* first = rates + begin[g];
            std::nth_element(first, first + n / 2, first + n);
            double median = first[n / 2];
            if (n % 2 == 0) median = (median + *std::max_element(first, first + n / 2)) / 2;
            verdicts.medians[g] = median;
            verdicts.reported[g] = std::isfinite(median) && std::fabs(median - means[g]) > tolerance(g);
        });
    });
    for (std::size_t g = 0; g < groups; ++g) verdicts.count += open[g] && verdicts.reported[g];
    // Only the first check_lines_kept reported groups are shown.
    for (std::size_t g = 0, kept = 0; g < groups; ++g)
        if (verdicts.reported[g] && ++kept > check_lines_kept) verdicts.reported[g] = 0;
    return verdicts;
}

// Stores and regions whose median per-row rate differs from their mean by more than 10% (see
// judge_medians), each counted; the first row of each store and region reported is listed, with
// the median and mean of its store, its region or both.
data_check median_differs(const summary_groups& groups, filed_rows& by_store, filed_rates& by_region,
                          const std::vector<std::uint32_t>& lines, std::size_t threads) {
    data_check check{"median_differs", 0, {}, {}};
    const std::size_t rows = by_store.rates.size();
    const median_verdicts stores = judge_medians(groups.store_totals, by_store.rates.data(), by_store.begin,
                                                 by_store.end, rows, threads);
    const median_verdicts regions = judge_medians(groups.region_totals, by_region.rates.data(), by_region.begin,
                                                  by_region.end, rows, threads);
    check.count = stores.count + regions.count;
    // The first row of each group reported and shown: the groups were numbered as first met, so
    // the rows are read only as far as the last of them.
    std::size_t wanted = 0;
    for (std::uint8_t r : stores.reported) wanted += r;
    for (std::uint8_t r : regions.reported) wanted += r;
    std::vector<std::uint8_t> store_met(stores.reported.size(), 0), region_met(regions.reported.size(), 0);
    auto said = [](const char* kind, const text_key_index& keys, std::uint32_t id, const median_verdicts& v) {
        return std::string(kind) + group_name(keys, id) + ": median " + rounded_text(v.medians[id]) +
               " per unit against a mean of " + rounded_text(v.means[id]);
    };
    std::vector<std::pair<std::size_t, std::string>> found;  // first row, detail
    for (std::size_t row = 0; row < groups.row_stores.size() && wanted > 0; ++row) {
        const std::uint32_t s = groups.row_stores[row], r = groups.row_regions[row];
        std::string detail;
        if (stores.reported[s] && !store_met[s]) {
            store_met[s] = 1;
            --wanted;
            detail = said("Store ", groups.stores, s, stores);
        }
        if (regions.reported[r] && !region_met[r]) {
            region_met[r] = 1;
            --wanted;
            detail += (detail.empty() ? "" : "; ") + said("Region ", groups.regions, r, regions);
        }
        if (!detail.empty()) found.emplace_back(row, std::move(detail));
    }
    for (auto& [row, detail] : found) note(check, lines[row], std::move(detail));
    return check;
}

}  // namespace

std::vector<unreadable_cell> first_unreadable(const column& texts, const column& numbers) {
    std::vector<unreadable_cell> cells;
    for (std::size_t row = 0; row < numbers.size() && cells.size() < check_lines_kept; ++row) {
        if (!std::isnan(numbers.number(row))) continue;
        std::optional<std::string> text;
        if (texts.is_text() && !texts.is_missing(row)) text = std::string(texts.text(row));
        cells.push_back({row, std::move(text)});
    }
    return cells;
}

namespace {

// A row that repeats an earlier one.
struct repeat {
    std::uint32_t row, earlier;
    bool operator<(const repeat& other) const { return row < other.row; }
};

// The earliest repeats found so far, at most check_lines_kept of them (a heap, latest on top).
class earliest_repeats {
public:
    void add(repeat r) {
        ++count;
        if (kept_.size() < check_lines_kept) {
            kept_.push_back(r);
            std::push_heap(kept_.begin(), kept_.end());
        } else if (r.row < kept_.front().row) {
            std::pop_heap(kept_.begin(), kept_.end());
            kept_.back() = r;
            std::push_heap(kept_.begin(), kept_.end());
        }
    }
    const std::vector<repeat>& kept() const { return kept_; }
    std::size_t count = 0;

private:
    std::vector<repeat> kept_;
};

}  // namespace

data_check repeated_rows_check(const report_table& table, const mapped_array<std::uint32_t>& hashes,
                               const std::vector<std::uint32_t>& lines, std::size_t threads,
                               std::size_t rows_per_round) {
    data_check check{"repeated", 0, {}, {}};
    const std::size_t rows = std::min(hashes.size(), table.row_count());
    if (rows < 2) return check;
    // Equal rows have equal hashes. The rows are sorted into buckets by the top bits of their
    // hash (a stable counting sort, so each bucket keeps file order; few buckets, so that the
    // writes stream), and each bucket is then checked against bitmaps small enough to stay in
    // the processor's cache, where a table of all rows would miss it on every row. The buckets
    // are taken in rounds on a long report, so that only a part of its rows is held sorted. Each
    // part counts and sorts its own range of rows, then checks its own buckets.
    constexpr unsigned bucket_bits = 8;
    constexpr std::size_t buckets = std::size_t{1} << bucket_bits;
    // A round for every `rows_per_round` rows; each round costs a pass over the hashes.
    const std::size_t rounds =
        std::clamp<std::size_t>((rows + rows_per_round - 1) / std::max<std::size_t>(rows_per_round, 1), 1, buckets);
    const std::size_t parts = part_count(rows, std::size_t{1} << 16, threads);
    auto bucket_of = [](std::uint32_t hash) { return hash >> (32 - bucket_bits); };
    // Rows of each bucket in each part.
    std::vector<std::vector<std::size_t>> counts(parts, std::vector<std::size_t>(buckets, 0));
    run_parts(parts, [&](std::size_t part) {
        std::vector<std::size_t>& count = counts[part];
        const std::size_t end = part_begin(rows, parts, part + 1);
        for (std::size_t row = part_begin(rows, parts, part); row < end; ++row) ++count[bucket_of(hashes[row])];
    });
    std::size_t largest_round = 0, largest_bucket = 0;
    for (std::size_t round = 0; round < rounds; ++round) {
        std::size_t n = 0;
        for (std::size_t b = round * buckets / rounds; b < (round + 1) * buckets / rounds; ++b) {
            std::size_t in_bucket = 0;
            for (std::size_t part = 0; part < parts; ++part) in_bucket += counts[part][b];
            largest_bucket = std::max(largest_bucket, in_bucket);
            n += in_bucket;
        }
        largest_round = std::max(largest_round, n);
    }
    // The bitmaps of a bucket: about 32 bits a row of the largest bucket, indexed by the hash
    // bits below the bucket's.
    unsigned bitmap_bits = 12;
    while (bitmap_bits < 20 && (std::size_t{1} << bitmap_bits) < 32 * largest_bucket) ++bitmap_bits;
    auto bit_of = [bitmap_bits](std::uint32_t hash) { return (hash << bucket_bits) >> (32 - bitmap_bits); };
    // The rows of the round, bucket by bucket, each with its hash (hash << 32 | row), so that a
    // bucket is read in order and the hashes are not looked up again row by row. Rows of other
    // rounds are written to a spare place at the end (one for each part), so that sorting needs
    // no branch.
    mapped_array<std::uint64_t> sorted(largest_round + parts);
    sorted.set_size(largest_round + parts);
    std::vector<earliest_repeats> found(parts);
    for (std::size_t round = 0; round < rounds; ++round) {
        const std::size_t first_bucket = round * buckets / rounds, last_bucket = (round + 1) * buckets / rounds;
        const std::size_t span = last_bucket - first_bucket;
        // Each bucket's rows start where the previous bucket's end; within a bucket, part 0's
        // rows come first, so file order is kept.
        std::vector<std::size_t> bucket_start(span + 1, 0);
        std::vector<std::vector<std::size_t>> next(parts);
        for (std::size_t part = 0; part < parts; ++part) next[part].assign(buckets, largest_round + part);
        for (std::size_t b = 0, at = 0; b < span; ++b) {
            bucket_start[b] = at;
            for (std::size_t part = 0; part < parts; ++part) {
                next[part][first_bucket + b] = at;
                at += counts[part][first_bucket + b];
            }
            bucket_start[b + 1] = at;
        }
        run_parts(parts, [&](std::size_t part) {
            std::size_t* place = next[part].data();
            std::uint64_t* out = sorted.data();
            const std::size_t end = part_begin(rows, parts, part + 1);
            for (std::size_t row = part_begin(rows, parts, part); row < end; ++row) {
                const std::uint32_t hash = hashes[row];
                const std::size_t b = bucket_of(hash);
                out[place[b]] = std::uint64_t{hash} << 32 | row;
                place[b] += b - first_bucket < span;
            }
        });
        run_parts(parts, [&](std::size_t part) {
            // The earlier distinct rows of each hash in the bucket: the first by hash, and the
            // rare further rows whose hash collides with it. The bitmaps first find the rows
            // whose hash may have been met before in the bucket (its bit seen twice); only those
            // go through the maps. Each bucket clears the bits it set.
            std::vector<std::uint64_t> seen(std::size_t{1} << bitmap_bits >> 6), again(seen.size());
            auto test = [](const std::vector<std::uint64_t>& bits, std::size_t b) {
                return (bits[b >> 6] >> (b & 63) & 1) != 0;
            };
            absl::flat_hash_map<std::uint32_t, std::uint32_t> first_distinct;
            absl::flat_hash_map<std::uint32_t, std::vector<std::uint32_t>> more_distinct;
            for (std::size_t b = part_begin(span, parts, part); b < part_begin(span, parts, part + 1); ++b) {
                bool any_again = false;
                for (std::size_t i = bucket_start[b]; i < bucket_start[b + 1]; ++i) {
                    const std::size_t bit = bit_of(static_cast<std::uint32_t>(sorted[i] >> 32));
                    const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
                    const std::uint64_t twice = seen[bit >> 6] & mask;
                    again[bit >> 6] |= twice;
                    any_again |= twice != 0;
                    seen[bit >> 6] |= mask;
                }
                first_distinct.clear();
                more_distinct.clear();
                for (std::size_t i = bucket_start[b]; any_again && i < bucket_start[b + 1]; ++i) {
                    const auto row = static_cast<std::uint32_t>(sorted[i]);
                    const auto hash = static_cast<std::uint32_t>(sorted[i] >> 32);
                    if (!test(again, bit_of(hash))) continue;
                    const auto [first, added] = first_distinct.try_emplace(hash, row);
                    if (added) continue;
                    std::optional<std::uint32_t> same;
                    if (same_row(table, first->second, row)) {
                        same = first->second;
                    } else if (auto more = more_distinct.find(hash); more != more_distinct.end()) {
                        const auto match = std::find_if(more->second.begin(), more->second.end(),
                                                        [&](std::uint32_t e) { return same_row(table, e, row); });
                        if (match != more->second.end()) same = *match;
                    }
                    if (same)
                        found[part].add({row, *same});
                    else
                        more_distinct[hash].push_back(row);
                }
                for (std::size_t i = bucket_start[b]; i < bucket_start[b + 1]; ++i) {
                    const std::size_t bit = bit_of(static_cast<std::uint32_t>(sorted[i] >> 32));
                    seen[bit >> 6] = 0;
                    again[bit >> 6] = 0;
                }
            }
        });
    }
    std::vector<repeat> all;
    for (const earliest_repeats& f : found) {
        check.count += f.count;
        all.insert(all.end(), f.kept().begin(), f.kept().end());
    }
    std::sort(all.begin(), all.end());
    for (const repeat& r : all) note(check, lines[r.row], "Repeats line " + std::to_string(lines[r.earlier]));
    return check;
}

data_check dropped_rows_check(std::int64_t dropped, const std::vector<unreadable_cell>& units,
                              const std::vector<unreadable_cell>& royalty, const std::vector<std::uint32_t>& lines) {
    data_check check{"dropped", static_cast<std::size_t>(std::max<std::int64_t>(dropped, 0)), {}, {}};
    auto said = [](const char* name, const unreadable_cell& cell) {
        return std::string(name) + (cell.text ? " " + quoted_item(*cell.text) + " could not be read" : " is empty");
    };
    std::size_t i = 0, j = 0;
    while (i < units.size() || j < royalty.size()) {
        const std::size_t row = std::min(i < units.size() ? units[i].row : SIZE_MAX,
                                         j < royalty.size() ? royalty[j].row : SIZE_MAX);
        std::string detail;
        if (i < units.size() && units[i].row == row) detail = said("Units of Sold", units[i++]);
        if (j < royalty.size() && royalty[j].row == row)
            detail += (detail.empty() ? "" : "; ") + said("Final Royalty", royalty[j++]);
        if (row < lines.size()) note(check, lines[row], std::move(detail));
    }
    return check;
}

report_insights build_insights(summary_groups& groups, const column& units, const column& royalty,
                               const std::vector<std::uint32_t>& row_lines, data_check dropped, data_check repeated,
                               std::size_t threads) {
    report_insights insights;
    data_check negative, zero, few, median;
    // Every pass only reads the groups (every region is in the index by now, so few_rows'
    // look-ups add none).
    filed_rows filed = file_rows(groups, units, royalty);
    zero = {"zero_units", filed.zero_units, {}, {}};
    negative = {"negative", filed.negative, {}, {}};
    note_zero_units_and_negative(units, royalty, row_lines, filed.zero_unit_rows, filed.negative_rows, zero, negative);
    filed_rates by_region = file_rates(groups.row_regions, groups.region_totals, units, royalty);
    median = median_differs(groups, filed, by_region, row_lines, threads);
    filed.rates.release();
    by_region.rates.release();
    fill_periods(insights, groups);
    insights.top_stores = top_shares(groups.stores, groups.store_totals);
    insights.top_regions = top_shares(groups.regions, groups.region_totals);
    few = few_rows(groups, row_lines);
    insights.checks.push_back(std::move(dropped));
    insights.checks.push_back(std::move(zero));
    insights.checks.push_back(std::move(negative));
    insights.checks.push_back(std::move(few));
    insights.checks.push_back(std::move(repeated));
    insights.checks.push_back(std::move(median));
    return insights;
}

}  // namespace vantoro
