// The passes over the rows behind all three summaries, run on several threads with results that
// do not depend on how many:
// 1. Each part of the rows numbers the keys it meets (stores, types, regions, periods) in an
//    index of its own and notes each row's ids.
// 2. The parts' indexes are merged in part order, which numbers every key where a single pass
//    would (in the order keys are first met), and the later parts' ids are renumbered.
// 3. The totals are added up in row order, one kind of group per thread: each group's compensated
//    sums see the same values in the same order as in a single pass, so every total is the
//    same to the last bit whatever the number of threads.
// Store x type x region combinations are found in a table of every possible combination when
// that table is no larger than about two numbers a row (2,000 stores x 8 types x 60 regions),
// otherwise in a hash map; either is sized once. No array per row outlives the pass except the
// store ids (fresh memory is what a large report costs most on our machines).
#include "processing/summaries/summary_groups.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "processing/parallel_parts.h"
#include "processing/row_progress.h"
#include "processing/summaries/id_pair_set.h"
#include "processing/summaries/narrow_ids.h"

namespace vantoro {

namespace {

// Rows are grouped on several threads when each gets at least this many.
constexpr std::size_t min_rows_per_part = std::size_t{1} << 17;

inline void add_to(group_totals& totals, double units, double royalty) {
    totals.units.add(units);
    totals.royalty.add(royalty);
    ++totals.rows;
}

// The four key indexes of one part of the rows.
struct part_indexes {
    std::optional<text_key_index> stores, types, regions, periods;
};

// Merges `part` into `whole`: returns, for each id of `part`, the id of the same key in `whole`,
// adding the keys `whole` has not met yet in the order `part` met them.
std::vector<std::uint32_t> merge_into(text_key_index& whole, const text_key_index& part) {
    std::vector<std::uint32_t> renumber(part.size());
    for (std::uint32_t id = 0; id < part.size(); ++id) renumber[id] = whole.id_of_cell(part.key(id));
    return renumber;
}

// Where each store x type x region combination keeps its number: a table of every possible
// combination when that is no larger than about two numbers a row (2,000 stores x 8 types x 60
// regions), otherwise a hash map per store; either is sized once.
class combination_table {
public:
    static constexpr std::uint32_t no_id = 0;

    combination_table(std::size_t stores, std::size_t types, std::size_t regions, std::size_t rows)
        : types_(types), regions_(regions) {
        const std::size_t budget = std::max<std::size_t>(2 * rows, std::size_t{1} << 20);
        const bool fits = stores == 0 || types == 0 || regions == 0 ||
                          (types <= budget / stores && regions <= budget / (stores * types));
        if (fits) {
            // Entries hold a combination's number + 1, so that the zero pages of a fresh
            // mapping already mean "none" and are first touched by the thread that uses them.
            dense_ = mapped_array<std::uint32_t>(stores * types * regions);
            dense_.set_size(stores * types * regions);
        } else {
            sparse_.resize(stores);
        }
    }

    // The entry (number + 1, or no_id) of combination (s, t, r) when the table holds every
    // combination, else nullptr.
    const std::uint32_t* address(std::uint32_t s, std::uint32_t t, std::uint32_t r) {
        return sparse_.empty() ? dense_.data() + (std::uint64_t{s} * types_ + t) * regions_ + r : nullptr;
    }

    // The number + 1 of combination (s, t, r), or no_id.
    std::uint32_t& id(std::uint32_t s, std::uint32_t t, std::uint32_t r) {
        if (sparse_.empty()) return dense_.data()[(std::uint64_t{s} * types_ + t) * regions_ + r];
        return sparse_[s].try_emplace(std::uint64_t{t} * regions_ + r, no_id).first->second;
    }

private:
    std::uint64_t types_, regions_;
    mapped_array<std::uint32_t> dense_;
    std::vector<absl::flat_hash_map<std::uint64_t, std::uint32_t>> sparse_;
};

}  // namespace

summary_groups gather_summary_groups(const column& stores, const column& types,
                                     const column& regions, const column& periods,
                                     const column& units, const column& royalty,
                                     work_progress* progress, std::size_t threads) {
    const std::size_t rows = units.size();
    const std::size_t parts = part_count(rows, min_rows_per_part, threads);
    const double* unit_values = units.values().data();
    const double* royalty_values = royalty.values().data();

    // 1. Each part's keys and each row's ids.
    narrow_ids row_stores(rows, parts), row_types(rows, parts), row_regions(rows, parts), row_periods(rows, parts);
    std::vector<part_indexes> indexes(parts);
    {
        shared_progress shared(progress, 0);
        run_parts(parts, [&](std::size_t part) {
            part_indexes& ix = indexes[part];
            ix.stores.emplace(stores);
            ix.types.emplace(types, true);
            ix.regions.emplace(regions);
            ix.periods.emplace(periods);
            const std::size_t begin = part_begin(rows, parts, part), end = part_begin(rows, parts, part + 1);
            for (std::size_t row = begin; row < end; ++row) {
                if ((row - begin) % rows_per_progress_step == 0 && row != begin) shared.add(part, rows_per_progress_step);
                row_stores.set(part, row, ix.stores->id_of_row(row));
                row_types.set(part, row, ix.types->id_of_row(row));
                row_regions.set(part, row, ix.regions->id_of_row(row));
                row_periods.set(part, row, ix.periods->id_of_row(row));
            }
        });
    }
    check_cancelled(progress);

    // 2. One index per kind of key, numbered as a single pass numbers it.
    summary_groups g{std::move(*indexes[0].stores), std::move(*indexes[0].types), std::move(*indexes[0].regions),
                     std::move(*indexes[0].periods), {}, {}, {}, {}, {}, {}, {}, {}, {}};
    std::vector<std::array<std::vector<std::uint32_t>, 4>> renumber(parts);
    for (std::size_t part = 1; part < parts; ++part) {
        renumber[part] = {merge_into(g.stores, *indexes[part].stores), merge_into(g.types, *indexes[part].types),
                          merge_into(g.regions, *indexes[part].regions), merge_into(g.periods, *indexes[part].periods)};
    }
    indexes.clear();
    run_parts(parts, [&](std::size_t part) {
        if (part == 0) return;  // the first part's ids are already the merged ones
        const std::size_t begin = part_begin(rows, parts, part), end = part_begin(rows, parts, part + 1);
        narrow_ids* arrays[4] = {&row_stores, &row_types, &row_regions, &row_periods};
        for (std::size_t kind = 0; kind < 4; ++kind) {
            const std::vector<std::uint32_t>& to = renumber[part][kind];
            for (std::size_t row = begin; row < end; ++row) arrays[kind]->set(part, row, to[arrays[kind]->get(part, row)]);
        }
    });
    row_stores.merge_parts();
    row_types.merge_parts();
    row_regions.merge_parts();
    row_periods.merge_parts();
    check_cancelled(progress);

    auto stop_requested = [&](std::size_t i) {
        if (i % rows_per_progress_step == 0) check_cancelled(progress);
    };

    // 3. Totals in row order, on two threads at once: the combinations, whose totals lie
    //    scattered over megabytes, on one; the stores, regions and periods (each fits in the
    //    processor's cache) and the period lists' pairs on the other.
    const std::size_t store_count = g.stores.size();
    const narrow_ids& s_of = row_stores;
    const narrow_ids& t_of = row_types;
    const narrow_ids& r_of = row_regions;
    const narrow_ids& p_of = row_periods;
    g.store_totals.resize(store_count);
    g.region_totals.resize(g.regions.size());
    g.period_totals.resize(g.periods.size());
    id_pair_set store_periods(rows), region_periods(rows);
    combination_table combinations(store_count, g.types.size(), g.regions.size(), rows);
    // The combinations are written into arrays sized for the most the rows could make (a
    // capacity never written costs nothing).
    const std::size_t most_combinations =
        std::min<std::size_t>(rows, store_count * std::max<std::size_t>(g.types.size(), 1) *
                                        std::max<std::size_t>(g.regions.size(), 1));
    g.detail_keys = mapped_array<std::array<std::uint32_t, 3>>(most_combinations);
    g.detail_totals = mapped_array<group_totals>(most_combinations);

    auto add_combinations = [&] {
        std::array<std::uint32_t, 3>* keys = g.detail_keys.data();
        group_totals* totals = g.detail_totals.data();
        std::size_t count = 0;
        // The table entries and totals a row needs are scattered over megabytes: they are
        // asked for some rows ahead (the entry first, then the totals it names), so that the
        // memory is read while earlier rows are added up instead of one row at a time.
        constexpr std::size_t entry_ahead = 16, totals_ahead = 8;
        for (std::size_t row = 0; row < rows; ++row) {
            stop_requested(row);
            if (row + entry_ahead < rows) {
                const std::size_t later = row + entry_ahead;
                __builtin_prefetch(combinations.address(s_of[later], t_of[later], r_of[later]));
            }
            if (row + totals_ahead < rows) {
                const std::size_t later = row + totals_ahead;
                const std::uint32_t* entry = combinations.address(s_of[later], t_of[later], r_of[later]);
                if (entry != nullptr && *entry != combination_table::no_id) __builtin_prefetch(totals + (*entry - 1));
            }
            const std::uint32_t s = s_of[row], t = t_of[row], r = r_of[row];
            std::uint32_t& id = combinations.id(s, t, r);
            if (id == combination_table::no_id) {
                keys[count] = {s, t, r};
                totals[count] = group_totals{};
                id = static_cast<std::uint32_t>(++count);
            }
            add_to(totals[id - 1], unit_values[row], royalty_values[row]);
        }
        g.detail_keys.set_size(count);
        g.detail_totals.set_size(count);
    };
    auto add_the_rest = [&] {
        for (std::size_t row = 0; row < rows; ++row) {
            stop_requested(row);
            const double u = unit_values[row], r = royalty_values[row];
            const std::uint32_t s = s_of[row], region = r_of[row], p = p_of[row];
            add_to(g.store_totals[s], u, r);
            add_to(g.region_totals[region], u, r);
            add_to(g.period_totals[p], u, r);
            if (!g.periods.is_missing(p)) {
                if (!g.stores.is_missing(s)) store_periods.insert(s, p);
                if (!g.regions.is_missing(region)) region_periods.insert(region, p);
            }
        }
    };
    run_parts(std::min<std::size_t>(parts, 2), [&](std::size_t part) {
        if (part == 0) add_combinations();
        if (part == 1 || parts == 1) add_the_rest();
    });

    g.row_stores = std::move(row_stores);
    g.row_regions = std::move(row_regions);
    set_done(progress, rows);
    g.store_periods = store_periods.pairs();
    g.region_periods = region_periods.pairs();
    return g;
}

}  // namespace vantoro
