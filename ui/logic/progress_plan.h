// One progress bar for a whole load or a whole export. The work names its stages in its own
// terms ("Splitting", "Cleaning units"); the window shows them in the user's words, with the unit
// each stage really counts ("48 of 147 MB read", "1,200,000 of 3,000,000 rows cleaned"), and
// moves one bar across all of them, each stage taking its measured share of the bar.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "processing/work_progress.h"

namespace vantoro {

// What a stage counts.
enum class stage_unit { none, bytes, rows };

struct stage_entry {
    // The stage's name as the work gives it; for a repeating entry, the start of the names.
    std::string_view name;
    // What the user reads instead; the name itself when empty.
    std::string_view words;
    stage_unit unit = stage_unit::none;
    // What the count is followed by: "read" in "48 of 147 MB read".
    std::string_view counted;
    // The stage's part of the whole work, as measured (see the plans in progress_plan.cpp). A
    // plan's parts need not add up to 1; each counts in proportion to their sum.
    double share = 0;
    // A stage that comes once per sheet ("Writing sheet 2 of 4: Region_Summary"): every time it
    // comes, it takes the part of `share` that its total is of the units expected over all of
    // them (weighted_progress's repeated_units).
    bool repeats = false;
};

// The stages of one kind of work, in the order they come. A stage may be left out (a file in
// UTF-8 is not decoded); the bar then moves on past its share.
using progress_plan = std::vector<stage_entry>;

/// A load: processing's stages from reading the file to looking for insights, then the window's
/// own preparing of the tables (ui/work/prepared_load.h).
const progress_plan& load_plan();

/// A load of several statements: reading them all (bytes of every file), putting them together,
/// then a load's stages from the sales types on.
const progress_plan& statements_load_plan();

/// An export: planning the sheets, writing each sheet, packing the workbook, reading it back.
/// Its writing stages repeat over the rows of every sheet.
const progress_plan& export_plan();

/// The count line of a stage: "48 of 147 MB read" for bytes (kB below a megabyte, one decimal
/// below ten of the unit), "1,200,000 of 3,000,000 rows cleaned" for rows. Without a total,
/// "1,200,000 rows cleaned" (or "48 MB read"), and nothing when nothing is counted yet or the
/// stage counts nothing. The done part never reads more than the total.
std::string stage_count_text(stage_unit unit, std::string_view counted, std::uint64_t done, std::uint64_t total);

// What the progress dialog shows at one moment.
struct progress_view {
    std::string stage;   // the stage in the user's words
    std::string count;   // its count line; empty when it counts nothing
    double fraction = 0; // of the whole work, 0 to 1; never less than in an earlier view
};

// The progress object a load or an export reports to: it hears of every stage as it begins (on
// the worker thread) and places it on one bar after the stages before it, so that view() (from
// any thread) gives a position that only moves forward. A counting stage moves the bar by its
// count; a stage that counts nothing moves it by its time against the time its share predicts
// at the pace of the stages before it, up to nine tenths of its share until it ends. A stage the
// plan does not know keeps the bar where the stage before it ended and shows its own name,
// without a count.
class weighted_progress : public work_progress {
public:
    using clock_function = std::function<std::chrono::steady_clock::time_point()>;

    // `repeated_units`: the units (rows) that the plan's repeating stages will count in all; 0
    // when unknown, and those stages then keep the bar where it is. `clock` tells the time (the
    // steady clock; tests pass their own); the work starts at construction.
    explicit weighted_progress(const progress_plan& plan, std::uint64_t repeated_units = 0,
                               clock_function clock = std::chrono::steady_clock::now);

    void begin_stage(std::string name, std::uint64_t total = 0) override;

    progress_view view() const;

private:
    // The part of the bar before plan entry `index`.
    double share_before(std::size_t index) const;

    const progress_plan& plan_;
    double plan_total_ = 0;
    std::uint64_t repeated_units_;
    clock_function clock_;
    std::chrono::steady_clock::time_point started_;

    mutable std::mutex mutex_;        // guards everything below, and orders it with the stage
    const stage_entry* entry_ = nullptr;  // the current stage's entry; null when unknown
    std::uint64_t total_ = 0;         // the current stage's total
    double base_ = 0;                 // the bar's part done before the current stage
    double weight_ = 0;               // the current stage's part
    std::uint64_t repeated_done_ = 0; // units of repeating stages that have ended
    std::chrono::steady_clock::time_point stage_started_;
    mutable double shown_ = 0;        // the furthest position view() has given
};

}  // namespace vantoro
