// The plans of a load and an export, their words, and the one bar across their stages.
#include "ui/logic/progress_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantoro {

// The shares are the time each stage took, from its start to the start of the next stage (or the
// end), in percent of the whole, measured with bench/progress_shares_bench: the generated report
// of 1,000,000 rows (as tools/make_report 1000000 /tmp/r.csv writes it, 83 MB, UTF-8) read from
// the page cache, then its bundle exported to a workbook in the temporary folder; the median of
// 3 runs on the 2-core development machine (a load took 0.60 s, an export 14.2 s).
// - "Decoding" does not run for a UTF-8 file: its share comes from the same report read as
//   Windows-1252 (decoded_shares), 0.019 s, in percent of the UTF-8 load.
// - "Checking the rows" was no stage of its own in the measured build; the time of that check
//   is inside "Splitting"'s share, so it gets none here and the bar waits while it runs.
// - "Preparing the views" includes the filters' search indexes, made in the same stage.
// - A stage that counts nothing ("Preparing the views", "Packing the workbook") moves the bar by
//   the time it has taken against the time its share predicts from the stages before it.
const progress_plan& load_plan() {
    static const progress_plan plan = {
        {"Reading", "Reading the file", stage_unit::bytes, "read", 4.6},
        {"Decoding", "Converting the characters", stage_unit::bytes, "converted", 3.1},
        {"Splitting", "Finding the rows and columns", stage_unit::bytes, "gone through", 26.1},
        {"Checking the rows", "Checking the rows", stage_unit::rows, "checked", 0.0},
        {"Cleaning units", "Cleaning the units sold", stage_unit::rows, "cleaned", 7.3},
        {"Cleaning royalties", "Cleaning the royalties", stage_unit::rows, "cleaned", 9.7},
        {"Cleaning sales types", "Cleaning the sales types", stage_unit::rows, "cleaned", 2.3},
        {"Summarising", "Adding up per store and region", stage_unit::rows, "added up", 26.5},
        {"Looking for insights", "Looking for insights", stage_unit::rows, "looked at", 3.2},
        {"Preparing the views", "Filling the tables", stage_unit::none, "", 19.1},
    };
    return plan;
}

// Reading the statements covers what reading, splitting and cleaning the numbers take in a load
// of one file (47.7 of the shares above) and a little more for the statements' own checks;
// putting them together is about a tenth of that (bench/compare_statements.py, 24 statements).
const progress_plan& statements_load_plan() {
    static const progress_plan plan = {
        {"Reading statements", "Reading the statements", stage_unit::bytes, "read", 52.0},
        {"Combining statements", "Putting the statements together", stage_unit::none, "", 5.0},
        {"Cleaning sales types", "Cleaning the sales types", stage_unit::rows, "cleaned", 2.3},
        {"Summarising", "Adding up per store and region", stage_unit::rows, "added up", 26.5},
        {"Looking for insights", "Looking for insights", stage_unit::rows, "looked at", 3.2},
        {"Preparing the views", "Filling the tables", stage_unit::none, "", 19.1},
    };
    return plan;
}

// The export's shares come from bench/export_bench (export_workbook: write_s, pack_s, check_s,
// first_rows_s) on the same generated report, since the sheets are compressed while they are
// written: writing and compressing 2.32 s, packing (the last parts and the copy into the target's
// folder) 0.08 s, checking 1.30 s, of 3.70 s on the 2-core machine shared with other work (load
// average 8.6); planning is part of the 0.1 s before the first rows.
const progress_plan& export_plan() {
    static const progress_plan plan = {
        {"Preparing the export", "Planning the workbook", stage_unit::none, "", 0.5},
        {"Writing sheet ", "", stage_unit::rows, "written", 62.5, true},
        {"Packing the workbook", "Compressing the workbook", stage_unit::none, "", 2.0},
        {"Checking the workbook", "Checking the saved workbook", stage_unit::rows, "checked", 35.0},
    };
    return plan;
}

namespace {

std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

// A byte amount in `unit` bytes: whole numbers from ten units up, one decimal below.
std::string in_unit(double bytes, double unit, bool one_decimal, bool round_down) {
    double value = bytes / unit;
    const double scale = one_decimal ? 10.0 : 1.0;
    value = round_down ? std::floor(value * scale + 1e-9) / scale : std::round(value * scale) / scale;
    char text[32];
    std::snprintf(text, sizeof text, one_decimal ? "%.1f" : "%.0f", value);
    return text;
}

std::string with_counted(std::string text, std::string_view counted) {
    if (!counted.empty()) text.append(" ").append(counted);
    return text;
}

}  // namespace

std::string stage_count_text(stage_unit unit, std::string_view counted, std::uint64_t done, std::uint64_t total) {
    if (unit == stage_unit::none || (done == 0 && total == 0)) return {};
    if (total > 0) done = std::min(done, total);
    if (unit == stage_unit::rows) {
        const char* rows = (total == 0 ? done : total) == 1 ? " row" : " rows";
        if (total == 0) return with_counted(grouped(done) + rows, counted);
        return with_counted(grouped(done) + " of " + grouped(total) + rows, counted);
    }
    // Bytes: the unit that suits the total (or the amount done when the total is not known).
    const std::uint64_t scale_of = total > 0 ? total : done;
    double unit_bytes = 1;
    const char* name = "bytes";
    if (scale_of >= 1'000'000) {
        unit_bytes = 1e6;
        name = "MB";
    } else if (scale_of >= 1'000) {
        unit_bytes = 1e3;
        name = "kB";
    }
    const bool one_decimal = unit_bytes > 1 && static_cast<double>(scale_of) / unit_bytes < 10;
    if (total == 0)
        return with_counted(in_unit(static_cast<double>(done), unit_bytes, one_decimal, true) + " " + name, counted);
    const std::string total_text = in_unit(static_cast<double>(total), unit_bytes, one_decimal, false);
    // All done reads as the total itself; anything less never reads as more than it.
    // (rounded down, less than the total can never read as more than it, which is rounded).
    const std::string done_text =
        done < total ? in_unit(static_cast<double>(done), unit_bytes, one_decimal, true) : total_text;
    return with_counted(done_text + " of " + total_text + " " + name, counted);
}

weighted_progress::weighted_progress(const progress_plan& plan, std::uint64_t repeated_units, clock_function clock)
    : plan_(plan), repeated_units_(repeated_units), clock_(std::move(clock)), started_(clock_()) {
    for (const stage_entry& e : plan_) plan_total_ += e.share;
    stage_started_ = started_;
}

double weighted_progress::share_before(std::size_t index) const {
    double sum = 0;
    for (std::size_t i = 0; i < index && i < plan_.size(); ++i) sum += plan_[i].share;
    return plan_total_ > 0 ? sum / plan_total_ : 0;
}

void weighted_progress::begin_stage(std::string name, std::uint64_t total) {
    std::lock_guard lock(mutex_);
    const stage_entry* ended = entry_;
    const std::uint64_t ended_total = total_;
    std::size_t found = plan_.size();
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        const stage_entry& e = plan_[i];
        if (e.repeats ? std::string_view(name).starts_with(e.name) : name == e.name) {
            found = i;
            break;
        }
    }
    // Throws work_cancelled when a stop was asked for; nothing here has changed yet then.
    work_progress::begin_stage(std::move(name), total);

    if (ended != nullptr && ended->repeats) repeated_done_ += ended_total;
    const double end_of_last = base_ + weight_;
    total_ = total;
    stage_started_ = clock_();
    if (found == plan_.size()) {
        // A stage the plan does not know: the bar waits where the last stage ended.
        entry_ = nullptr;
        base_ = end_of_last;
        weight_ = 0;
        return;
    }
    entry_ = &plan_[found];
    const double start = share_before(found);
    const double part = plan_total_ > 0 ? entry_->share / plan_total_ : 0;
    if (entry_->repeats) {
        auto part_of = [&](std::uint64_t units) {
            if (repeated_units_ == 0) return 0.0;
            return part * std::min(1.0, static_cast<double>(units) / static_cast<double>(repeated_units_));
        };
        base_ = start + part_of(repeated_done_);
        weight_ = std::min(part_of(repeated_done_ + total), part) - (base_ - start);
    } else {
        base_ = start;
        weight_ = part;
    }
}

progress_view weighted_progress::view() const {
    std::lock_guard lock(mutex_);
    const snapshot now = read();
    progress_view v;
    double fraction = base_;
    if (entry_ != nullptr) {
        v.stage = entry_->words.empty() ? now.stage : std::string(entry_->words);
        v.count = stage_count_text(entry_->unit, entry_->counted, now.done, now.total);
    } else {
        // Its unit is not known, so it is not counted on screen.
        v.stage = now.stage;
    }
    if (now.total > 0) {
        fraction += weight_ * static_cast<double>(std::min(now.done, now.total)) / static_cast<double>(now.total);
    } else if (weight_ > 0 && base_ > 0) {
        // Nothing counted: the time so far against the time the stage's share predicts at the
        // pace of the work before it.
        using seconds = std::chrono::duration<double>;
        const double before = seconds(stage_started_ - started_).count();
        const double in_stage = seconds(clock_() - stage_started_).count();
        const double expected = before / base_ * weight_;
        if (expected > 0) fraction += weight_ * std::min(0.9, in_stage / expected);
    }
    shown_ = std::clamp(std::max(shown_, fraction), 0.0, 1.0);
    v.fraction = shown_;
    return v;
}

}  // namespace vantoro
