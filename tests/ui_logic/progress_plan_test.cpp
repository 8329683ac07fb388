#include "ui/logic/progress_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vantoro {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::Not;
using ::testing::HasSubstr;

TEST(stage_count_text, counts_in_the_unit_of_the_stage) {
    struct count_case {
        stage_unit unit;
        const char* counted;
        std::uint64_t done, total;
        const char* text;
    };
    const count_case cases[] = {
        {stage_unit::bytes, "read", 130'023'424, 147'386'350, "130 of 147 MB read"},
        {stage_unit::bytes, "read", 48'999'999, 147'386'350, "48 of 147 MB read"},      // never rounded up
        {stage_unit::bytes, "read", 147'386'350, 147'386'350, "147 of 147 MB read"},
        {stage_unit::bytes, "read", 1'250'000, 4'200'000, "1.2 of 4.2 MB read"},         // a decimal below ten
        {stage_unit::bytes, "gone through", 12'000, 640'000, "12 of 640 kB gone through"},
        {stage_unit::bytes, "read", 300, 700, "300 of 700 bytes read"},
        {stage_unit::bytes, "read", 48'000'000, 0, "48 MB read"},                        // no total known
        {stage_unit::rows, "cleaned", 1'200'000, 3'000'000, "1,200,000 of 3,000,000 rows cleaned"},
        {stage_unit::rows, "cleaned", 5, 3, "3 of 3 rows cleaned"},                      // never more than all
        {stage_unit::rows, "checked", 1, 1, "1 of 1 row checked"},
        {stage_unit::rows, "written", 65'536, 0, "65,536 rows written"},
        {stage_unit::rows, "cleaned", 0, 0, ""},
        {stage_unit::none, "", 10, 20, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stage_count_text(c.unit, c.counted, c.done, c.total), c.text);
    }
}

// Snapshots of a piece of work run through the stages below, one view after each step.
struct recorded {
    std::vector<double> fractions;
    std::vector<std::string> stages;
    std::vector<std::string> counts;
};

struct step {
    const char* stage;  // begins a stage of `total` units when set, else records `done`
    std::uint64_t total;
    std::uint64_t done;
};

recorded run(weighted_progress& progress, const std::vector<step>& steps) {
    recorded r;
    for (const step& s : steps) {
        if (s.stage)
            progress.begin_stage(s.stage, s.total);
        else
            progress.set_done(s.done);
        const progress_view v = progress.view();
        r.fractions.push_back(v.fraction);
        r.stages.push_back(v.stage);
        r.counts.push_back(v.count);
    }
    return r;
}

// The part of the bar that the plan's entries [first, last) take.
double part(const progress_plan& plan, std::size_t first, std::size_t last) {
    double sum = 0, all = 0;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        all += plan[i].share;
        if (i >= first && i < last) sum += plan[i].share;
    }
    return sum / all;
}

bool never_goes_back(const std::vector<double>& fractions) {
    for (std::size_t i = 1; i < fractions.size(); ++i)
        if (fractions[i] < fractions[i - 1]) return false;
    return true;
}

// A load of a 147 MB file of 3,000,000 rows as processing and the window report it: the bar only
// moves forward across all stages, each stage reads in the user's words with its own unit, and
// the bar ends full.
TEST(weighted_progress, one_bar_moves_forward_across_every_stage_of_a_load) {
    const std::uint64_t bytes = 147'386'350, rows = 3'000'000;
    std::vector<step> steps = {{"Reading", bytes, 0}, {nullptr, 0, bytes / 2}, {nullptr, 0, bytes}};
    steps.push_back({"Splitting", bytes, 0});
    steps.push_back({nullptr, 0, bytes / 3});
    steps.push_back({nullptr, 0, bytes});
    for (const char* stage : {"Cleaning units", "Cleaning royalties", "Cleaning sales types", "Summarising",
                              "Looking for insights"}) {
        steps.push_back({stage, rows, 0});
        steps.push_back({nullptr, 0, 1'200'000});
        steps.push_back({nullptr, 0, rows});
    }
    steps.push_back({"Preparing the views", 0, 0});
    weighted_progress progress(load_plan());
    const recorded r = run(progress, steps);

    EXPECT_TRUE(never_goes_back(r.fractions));
    EXPECT_DOUBLE_EQ(r.fractions.front(), 0.0);
    EXPECT_GT(r.fractions[2], 0.0);
    // The last counted stage has ended: only the window's own stage after it is left.
    const std::size_t views = load_plan().size() - 1;
    EXPECT_NEAR(r.fractions[r.fractions.size() - 2], part(load_plan(), 0, views), 1e-9);
    // No stage shows the work's own name for itself.
    EXPECT_THAT(r.stages, Each(AllOf(Not("Splitting"), Not("Cleaning units"), Not("Summarising"))));
    EXPECT_EQ(r.stages[0], "Reading the file");
    EXPECT_EQ(r.counts[1], "73 of 147 MB read");
    EXPECT_THAT(r.counts[4], HasSubstr("of 147 MB"));
    EXPECT_EQ(r.counts[7], "1,200,000 of 3,000,000 rows cleaned");
    EXPECT_EQ(r.counts.back(), "");
}

TEST(weighted_progress, a_stage_left_out_or_unknown_never_moves_the_bar_back) {
    weighted_progress progress(load_plan());
    // Not decoded: the bar passes over Decoding's share.
    const recorded r = run(progress, {{"Reading", 100, 0},
                                      {nullptr, 0, 100},
                                      {"Splitting", 100, 0},
                                      {nullptr, 0, 100},
                                      {"Something new", 7, 0},
                                      {nullptr, 0, 7},
                                      {"Cleaning units", 10, 0},
                                      {nullptr, 0, 5},
                                      // Once more a stage already passed: it cannot pull the bar back.
                                      {"Reading", 100, 0}});
    EXPECT_TRUE(never_goes_back(r.fractions));
    EXPECT_GT(r.fractions[2], r.fractions[1]);           // the jump over Decoding
    EXPECT_EQ(r.fractions[5], r.fractions[4]);           // the unknown stage holds the bar
    EXPECT_EQ(r.stages[4], "Something new");             // under its own name, without a count
    EXPECT_EQ(r.counts[5], "");
    EXPECT_EQ(r.fractions[8], r.fractions[7]);
}

// An export of 1,000,020 rows over four sheets: each sheet moves the bar by its rows, so the
// small sheets barely move it and the big one carries it.
TEST(weighted_progress, the_sheets_of_an_export_share_the_writing_by_their_rows) {
    const std::uint64_t rows = 1'000'020;
    weighted_progress progress(export_plan(), rows);
    const recorded r = run(progress, {{"Preparing the export", 0, 0},
                                      {"Writing sheet 1 of 4: Store_Summary", 10, 0},
                                      {nullptr, 0, 10},
                                      {"Writing sheet 2 of 4: Detail_Extended", 10, 0},
                                      {nullptr, 0, 10},
                                      {"Writing sheet 3 of 4: Region_Summary", 0, 0},
                                      {"Writing sheet 4 of 4: Raw_Cleaned", 1'000'000, 0},
                                      {nullptr, 0, 500'000},
                                      {nullptr, 0, 1'000'000},
                                      {"Packing the workbook", 0, 0},
                                      {"Checking the workbook", rows, 0},
                                      {nullptr, 0, rows}});
    EXPECT_TRUE(never_goes_back(r.fractions));
    const double writing = part(export_plan(), 1, 2);
    EXPECT_NEAR(r.fractions[4] - r.fractions[1], writing * 20 / rows, 1e-9);
    EXPECT_NEAR(r.fractions[7], r.fractions[6] + writing * 0.5 * 1'000'000 / rows, 1e-9);
    EXPECT_NEAR(r.fractions[8], part(export_plan(), 0, 2), 1e-9);
    EXPECT_EQ(r.stages[1], "Writing sheet 1 of 4: Store_Summary");
    EXPECT_EQ(r.counts[7], "500,000 of 1,000,000 rows written");
    EXPECT_EQ(r.stages[9], "Compressing the workbook");
    EXPECT_NEAR(r.fractions.back(), 1.0, 1e-9);
}

// A stage that counts nothing moves by its time against what its share predicts at the pace of
// the stages before it, and stops short of its end until it ends.
TEST(weighted_progress, an_uncounted_stage_moves_by_its_time_up_to_nine_tenths) {
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point{};
    weighted_progress progress(export_plan(), 100, [&] { return now; });
    progress.begin_stage("Writing sheet 1 of 1: Raw_Cleaned", 100);
    progress.set_done(100);
    now += 10s;
    progress.begin_stage("Packing the workbook");
    const double before = part(export_plan(), 0, 2), packing = part(export_plan(), 2, 3);
    // The work before took 10 s for its part of the bar; packing's part should take this long.
    const double expected_s = 10.0 / before * packing;
    const double at_start = progress.view().fraction;
    // Two fifths of the predicted time: the bar has moved two fifths of packing's part.
    now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(0.4 * expected_s));
    const double later = progress.view().fraction;
    now += 600s;
    const double long_after = progress.view().fraction;
    EXPECT_NEAR(at_start, before, 1e-9);
    EXPECT_NEAR(later - at_start, packing * 0.4, 1e-6);
    EXPECT_NEAR(long_after - at_start, 0.9 * packing, 1e-9);
    progress.begin_stage("Checking the workbook", 100);
    EXPECT_NEAR(progress.view().fraction, part(export_plan(), 0, 3), 1e-9);
}

TEST(weighted_progress, a_stop_asked_for_is_honoured_at_the_next_stage) {
    weighted_progress progress(load_plan());
    progress.begin_stage("Reading", 10);
    progress.request_cancel();
    EXPECT_THROW(progress.begin_stage("Splitting", 10), work_cancelled);
    EXPECT_EQ(progress.view().stage, "Reading the file");
}

}  // namespace
}  // namespace vantoro
