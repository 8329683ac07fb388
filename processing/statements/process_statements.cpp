// process_statements: several statement files read side by side and finished as one report.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include <absl/container/flat_hash_set.h>
#include <absl/strings/string_view.h>

#include "processing/insights/period_order.h"
#include "processing/parallel_parts.h"
#include "processing/statement_table.h"
#include "processing/statements/combine_statements.h"
#include "processing/statements/currencies.h"
#include "processing/statements/overlapping_rows.h"
#include "processing/statements/same_bytes.h"
#include "processing/statements/statement_set.h"
#include "processing/summaries/compensated_sum.h"

namespace vantoro {

namespace {

// A statement this large is read on every core by itself; smaller ones are read side by side,
// one core each.
constexpr std::uint64_t large_statement_bytes = 16u << 20;

// What a worker made of one statement.
struct statement_work {
    std::optional<statement_table> table;
    statement_info info;  // rows, dropped, units, royalty, periods
    row_keys keys;
    row_currencies currencies;
    work_progress progress;
    std::atomic<bool> finished{false};
};

// Rows kept, dropped, units, royalty and periods of a statement, as its own load would count them.
void describe(const statement_table& st, statement_info& info) {
    const column& units = st.table["Units of Sold"];
    const column& royalty = st.table["Final Royalty"];
    const column& periods = st.table["Sales Period"];
    compensated_sum u, r;
    // absl::string_view: this Abseil build hashes std::string_view with the slower std::hash.
    absl::flat_hash_set<absl::string_view> seen;
    // Rows of one period usually follow each other: a period equal to the last one inserted is
    // not looked up again.
    std::string_view last_inserted;
    bool inserted_any = false;
    for (std::size_t row = 0; row < st.table.row_count(); ++row) {
        if (std::isnan(units.number(row)) || std::isnan(royalty.number(row))) {
            ++info.dropped_rows;
            continue;
        }
        ++info.rows;
        u.add(units.number(row));
        r.add(royalty.number(row));
        if (periods.is_missing(row)) continue;
        const std::string_view period = periods.text(row);
        if (inserted_any && period == last_inserted) continue;
        seen.insert(absl::string_view(period.data(), period.size()));
        last_inserted = period;
        inserted_any = true;
    }
    info.units = u.sum;
    info.royalty = r.sum;
    if (seen.empty()) return;
    // Calendar order when every period reads as a date, else text order.
    std::optional<std::pair<std::int64_t, std::string_view>> first, last;
    bool calendar = true;
    for (absl::string_view seen_text : seen) {
        const std::string_view p(seen_text.data(), seen_text.size());
        const std::optional<std::int64_t> key = period_key(p);
        if (!key) {
            calendar = false;
            break;
        }
        if (!first || *key < first->first) first = std::make_pair(*key, p);
        if (!last || *key > last->first) last = std::make_pair(*key, p);
    }
    if (calendar) {
        info.first_period = std::string(first->second);
        info.last_period = std::string(last->second);
    } else {
        info.first_period = std::string(*std::min_element(seen.begin(), seen.end()));
        info.last_period = std::string(*std::max_element(seen.begin(), seen.end()));
    }
}


// The same for a statement finished on its own, from what its load found anyway (the periods
// in chart order come with the insights); only the two sums take a pass.
void describe_finished(const result_bundle& bundle, statement_info& info) {
    info.rows = bundle.df_cleaned.row_count();
    info.dropped_rows = bundle.dropped_rows;
    compensated_sum u, r;
    for (double v : bundle.df_cleaned["Units of Sold"].values()) u.add(v);
    for (double v : bundle.df_cleaned["Final Royalty"].values()) r.add(v);
    info.units = u.sum;
    info.royalty = r.sum;
    const auto& periods = bundle.insights.periods;
    if (!periods.empty()) {
        if (bundle.insights.periods_in_calendar_order) {
            info.first_period = periods.front().period;
            info.last_period = periods.back().period;
        } else {
            const auto [low, high] = std::minmax_element(
                periods.begin(), periods.end(), [](const period_point& a, const period_point& b) { return a.period < b.period; });
            info.first_period = low->period;
            info.last_period = high->period;
        }
        return;
    }
    if (!bundle.insights.checks.empty()) return;  // insights found no period at all
    // Without insights: the periods of the store summary's lists are every period.
    const column& lists = bundle.df_cleaned["Sales Period"];
    absl::flat_hash_set<absl::string_view> seen;
    for (std::size_t row = 0; row < lists.size(); ++row)
        if (!lists.is_missing(row)) seen.insert(absl::string_view(lists.text(row).data(), lists.text(row).size()));
    if (seen.empty()) return;
    info.first_period = std::string(*std::min_element(seen.begin(), seen.end()));
    info.last_period = std::string(*std::max_element(seen.begin(), seen.end()));
}

// A failure's words for the statements list.
void note_failure(statement_info& info, const std::exception_ptr& failure) {
    info.status = statement_info::state::failed;
    try {
        std::rethrow_exception(failure);
    } catch (const processing_error& e) {
        info.error = e.what();
        info.columns_not_found = e.columns_not_found;
    } catch (const std::bad_alloc&) {
        info.error = not_enough_memory_message(info.path);
    } catch (const std::exception& e) {
        info.error = e.what();
    }
}

// The whole load's Cancel, heard by every statement's reading.
void read_all(const std::vector<statement_request>& requests, const std::vector<std::size_t>& to_read,
              const std::vector<std::uint64_t>& sizes, const statement_set_options& options,
              std::vector<statement_work>& work, std::vector<std::exception_ptr>& failures, work_progress* progress) {
    const std::size_t threads = load_threads(options.threads);
    std::vector<std::size_t> large, small;
    for (std::size_t i : to_read) (sizes[i] >= large_statement_bytes ? large : small).push_back(i);

    const auto read_one = [&](std::size_t i, std::size_t read_threads) {
        load_options o = requests[i].options;
        o.layouts = options.layouts;
        o.threads = read_threads;
        o.insights = options.insights;
        try {
            statement_table st = read_statement(requests[i].path, o, &work[i].progress);
            work[i].keys = key_rows(st.table);
            work[i].currencies = find_row_currencies(st);
            describe(st, work[i].info);
            work[i].table = std::move(st);
        } catch (const work_cancelled&) {
            failures[i] = std::current_exception();
        } catch (...) {
            failures[i] = std::current_exception();
        }
        work[i].finished.store(true, std::memory_order_release);
    };

    std::atomic<std::size_t> next_small{0};
    std::atomic<bool> all_done{false};
    std::thread runner([&] {
        // Large statements one after another on every core, then the small ones side by side.
        for (std::size_t i : large) {
            if (progress && progress->cancel_requested()) break;
            read_one(i, threads);
        }
        run_parts(std::min(threads, std::max<std::size_t>(small.size(), 1)), [&](std::size_t) {
            for (;;) {
                const std::size_t k = next_small.fetch_add(1);
                if (k >= small.size()) return;
                if (progress && progress->cancel_requested()) return;
                read_one(small[k], 1);
            }
        });
        all_done.store(true, std::memory_order_release);
    });

    // Progress: the bytes of the statements read, and a share of the one being read by stage.
    std::uint64_t total = 0;
    for (std::size_t i : to_read) total += sizes[i];
    begin_stage(progress, "Reading statements", total);
    while (!all_done.load(std::memory_order_acquire)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        std::uint64_t done = 0;
        for (std::size_t i : to_read) {
            if (work[i].finished.load(std::memory_order_acquire)) {
                done += sizes[i];
                continue;
            }
            const work_progress::snapshot s = work[i].progress.read();
            if (s.stage.empty()) continue;
            const double share = s.total ? static_cast<double>(s.done) / static_cast<double>(s.total) : 0.0;
            double stage = 0;
            if (s.stage == "Reading") stage = 0;
            else if (s.stage == "Decoding" || s.stage == "Splitting") stage = 1;
            else if (s.stage == "Cleaning units") stage = 2;
            else stage = 3;
            done += static_cast<std::uint64_t>(static_cast<double>(sizes[i]) * std::min(1.0, (stage + share) / 4.0));
        }
        set_done(progress, std::min(done, total));
    }
    runner.join();
    set_done(progress, total);
}

// Converts royalties to rates->target where a rate is given; keeps the original amount and
// currency in two columns at the end. Fills the summary's conversion fields.
void convert_royalties(statement_table& whole, const std::vector<std::uint16_t>& row_currency,
                       const std::vector<std::string>& names, const exchange_rates& rates, currency_summary& summary) {
    std::vector<double> factor(names.size(), std::nan(""));
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (names[c] == rates.target) {
            factor[c] = 1.0;
            continue;
        }
        for (const auto& [code, rate] : rates.rates)
            if (code == names[c]) factor[c] = rate;
        if (std::isnan(factor[c])) summary.missing_rates.push_back(names[c]);
    }
    summary.converted_to = rates.target;
    const std::size_t royalty_index = whole.table.require("Final Royalty");
    const std::vector<double>& before = whole.table.columns[royalty_index].values();
    const std::size_t rows = whole.table.row_count();
    std::vector<double> after(before);
    text_store_builder codes;
    std::vector<text_cell> code_cells(names.size());
    for (std::size_t c = 0; c < names.size(); ++c)
        code_cells[c] = {static_cast<std::uint32_t>(codes.append(names[c])), static_cast<std::uint32_t>(names[c].size())};
    std::vector<text_cell> currency_cells(rows, text_cell::missing());
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint16_t id = row_currency.empty() ? row_currencies::no_currency : row_currency[r];
        if (id == row_currencies::no_currency) continue;
        currency_cells[r] = code_cells[id];
        if (!std::isnan(factor[id])) after[r] = before[r] * factor[id];
    }
    column original = column::numbers(std::vector<double>(before));
    whole.table.columns[royalty_index] = column::numbers(std::move(after));
    whole.table.add_column("Original Royalty", std::move(original));
    whole.table.add_column("Original Currency", column::text(codes.finish(), currency_cells));
}

std::string failure_summary(const std::vector<statement_info>& infos) {
    std::string message = "None of the " + std::to_string(infos.size()) + " statements could be loaded:";
    for (const statement_info& info : infos) {
        message += "\n" + info.file_name + ": ";
        switch (info.status) {
            case statement_info::state::failed: message += info.error; break;
            case statement_info::state::same_bytes: message += "the same file as another"; break;
            case statement_info::state::overlapping: message += "its rows repeat another statement's"; break;
            case statement_info::state::loaded: message += "loaded"; break;
        }
    }
    return message;
}

}  // namespace

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

result_bundle process_statements(const std::vector<statement_request>& requests, const statement_set_options& options,
                                 work_progress* progress) {
    const std::size_t n = requests.size();
    if (n == 0) throw processing_error("No statement was given.");
    std::vector<statement_info> infos(n);
    std::vector<std::uint64_t> sizes(n, 0);

    // Files given twice, or the same bytes under two names, are read once.
    std::vector<std::size_t> to_read;
    std::vector<file_fingerprint> prints(n);
    for (std::size_t i = 0; i < n; ++i) {
        check_cancelled(progress);
        infos[i].path = requests[i].path;
        infos[i].file_name = file_name_of(requests[i].path);
        if (n > 1) prints[i] = fingerprint_file(requests[i].path);
        sizes[i] = prints[i].size;
        infos[i].file_size = prints[i].size;
        infos[i].fingerprint = prints[i].hash;
        bool repeat = false;
        if (prints[i].hash != 0)
            for (std::size_t j = 0; j < i && !repeat; ++j)
                if (prints[j] == prints[i] && infos[j].status == statement_info::state::loaded &&
                    (requests[j].path == requests[i].path || same_bytes(requests[j].path, requests[i].path))) {
                    infos[i].status = statement_info::state::same_bytes;
                    infos[i].duplicate_of = j;
                    repeat = true;
                }
        if (!repeat) to_read.push_back(i);
    }

    // One statement alone is a load of one file, exactly.
    if (n == 1) try {
        load_options o = requests[0].options;
        o.layouts = options.layouts;
        o.threads = options.threads;
        o.insights = options.insights;
        statement_table st = read_statement(requests[0].path, o, progress);
        statement_info& info = infos[0];
        info.delimiter = st.delimiter;
        info.source = st.source;
        info.headers = st.headers;
        const row_currencies currencies = find_row_currencies(st);
        info.currencies = currencies.names;
        currency_summary summary;
        summary.found = currencies.names;
        if (options.rates && !currencies.names.empty())
            convert_royalties(st, currencies.rows, currencies.names, *options.rates, summary);
        result_bundle bundle = finish_report(std::move(st), o, progress);
        describe_finished(bundle, info);
        bundle.statements = std::move(infos);
        bundle.currencies = std::move(summary);
        return bundle;
    } catch (const std::bad_alloc&) {
        throw processing_error(not_enough_memory_message(requests[0].path));
    }

    std::vector<statement_work> work(n);
    for (statement_work& w : work) w.progress.follow(progress);
    std::vector<std::exception_ptr> failures(n);
    read_all(requests, to_read, sizes, options, work, failures, progress);
    check_cancelled(progress);

    // Failures, descriptions, and statements that repeat an earlier one's rows.
    overlap_finder finder;
    std::vector<std::size_t> loaded;
    for (std::size_t i : to_read) {
        statement_info& info = infos[i];
        if (failures[i]) {
            try {
                std::rethrow_exception(failures[i]);
            } catch (const work_cancelled&) {
                throw;
            } catch (...) {
            }
            note_failure(info, failures[i]);
            continue;
        }
        if (!work[i].table) {  // not reached: the load was cancelled before it
            check_cancelled(progress);
            continue;
        }
        const statement_table& st = *work[i].table;
        info.delimiter = st.delimiter;
        info.source = st.source;
        info.headers = st.headers;
        info.currencies = work[i].currencies.names;
        info.rows = work[i].info.rows;
        info.dropped_rows = work[i].info.dropped_rows;
        info.units = work[i].info.units;
        info.royalty = work[i].info.royalty;
        info.first_period = work[i].info.first_period;
        info.last_period = work[i].info.last_period;
        if (const auto overlap = finder.largest_overlap(st.table, work[i].keys); overlap && st.table.row_count()) {
            info.repeated_share = static_cast<double>(overlap->rows) / static_cast<double>(st.table.row_count());
            if (overlap->rows * 2 >= st.table.row_count()) {
                info.duplicate_of = overlap->statement;
                if (!requests[i].keep_overlapping) {
                    info.status = statement_info::state::overlapping;
                    continue;
                }
            }
        }
        finder.add(i, st.table, std::move(work[i].keys));
        loaded.push_back(i);
    }
    if (loaded.empty()) {
        std::string message = failure_summary(infos);
        throw statements_failed(message, std::move(infos));
    }
    finder = overlap_finder{};

    // The currencies of every loaded row, numbered across statements.
    currency_summary currencies;
    std::vector<std::uint16_t> row_currency;
    const auto global_id = [&](const std::string& name) {
        for (std::size_t c = 0; c < currencies.found.size(); ++c)
            if (currencies.found[c] == name) return static_cast<std::uint16_t>(c);
        currencies.found.push_back(name);
        return static_cast<std::uint16_t>(currencies.found.size() - 1);
    };
    bool any_currency = false;
    for (std::size_t i : loaded) any_currency = any_currency || !work[i].currencies.names.empty();
    if (any_currency) {
        for (std::size_t i : loaded) {
            const row_currencies& rc = work[i].currencies;
            std::vector<std::uint16_t> ids;
            for (const std::string& name : rc.names) ids.push_back(global_id(name));
            const std::size_t rows = work[i].table->table.row_count();
            if (rc.rows.empty()) {
                row_currency.insert(row_currency.end(), rows, row_currencies::no_currency);
            } else {
                for (std::uint16_t id : rc.rows) row_currency.push_back(id == row_currencies::no_currency ? id : ids[id]);
            }
        }
    }

    // One table of every loaded statement's rows, then the rest of a load.
    load_options finish;
    finish.threads = options.threads;
    finish.insights = options.insights;
    statement_table whole;
    std::vector<std::uint32_t> offsets;
    if (loaded.size() == 1) {
        whole = std::move(*work[loaded.front()].table);
        offsets.assign(1, 0);
    } else {
        std::vector<statement_table> parts;
        std::vector<std::string> names;
        for (std::size_t i : loaded) {
            parts.push_back(std::move(*work[i].table));
            work[i].table.reset();
            names.push_back(infos[i].file_name);
        }
        begin_stage(progress, "Combining statements", 0);
        whole = combine_statements(parts, names, offsets, load_threads(options.threads));
    }
    work.clear();
    if (options.rates && !currencies.found.empty())
        convert_royalties(whole, row_currency, currencies.found, *options.rates, currencies);
    row_currency = {};

    result_bundle bundle = finish_report(std::move(whole), finish, progress);
    std::size_t row = 0;
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        statement_info& info = infos[loaded[k]];
        info.first_row = row;
        info.line_offset = offsets[k];
        row += info.rows;
    }
    bundle.statements = std::move(infos);
    bundle.currencies = std::move(currencies);
    return bundle;
}

}  // namespace vantoro
