// Building the insights of a report from what its load already has: the reader's record hashes
// and row lines, the cleaner's unreadable cells, and the summary groups.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "processing/insights/report_insights.h"
#include "processing/mapped_array.h"
#include "processing/report_table.h"
#include "processing/summaries/summary_groups.h"

namespace vantoro {

/// A cell the cleaner could not read: its row and its text (nullopt: it was empty).
struct unreadable_cell {
    std::size_t row = 0;
    std::optional<std::string> text;
};

/// The first check_lines_kept rows where `numbers` (the cleaned `texts`) is missing.
std::vector<unreadable_cell> first_unreadable(const column& texts, const column& numbers);

/// Rows whose every cell equals an earlier row's ("repeated"). `hashes` are the reader's record
/// hashes; rows with equal hashes are compared cell by cell, so a collision is never reported.
/// `lines` are the rows' file lines. A long table is searched on up to `threads` threads, and in
/// rounds of about `rows_per_round` rows (8 bytes a row are held for a round); the check is the
/// same for every count.
data_check repeated_rows_check(const report_table& table, const mapped_array<std::uint32_t>& hashes,
                               const std::vector<std::uint32_t>& lines, std::size_t threads = 1,
                               std::size_t rows_per_round = std::size_t{1} << 21);

/// The rows dropped for a number that could not be read ("dropped"): `dropped` of them, the first
/// named by the first unreadable units and royalty cells (row numbers before the drop).
data_check dropped_rows_check(std::int64_t dropped, const std::vector<unreadable_cell>& units,
                              const std::vector<unreadable_cell>& royalty, const std::vector<std::uint32_t>& lines);

/// Everything else, from the kept rows: periods in chart order, the largest stores and regions,
/// and the checks "zero_units", "negative", "few_rows" and "median_differs". `dropped` and
/// `repeated` take their places among the checks. The groups are only read (their key indexes
/// are looked up again, for the rows of small regions, so the columns they were built on must
/// still be there), so the summaries may be built from them at the same time. The medians are
/// found on up to `threads` threads.
report_insights build_insights(summary_groups& groups, const column& units, const column& royalty,
                               const std::vector<std::uint32_t>& row_lines, data_check dropped, data_check repeated,
                               std::size_t threads = 1);

}  // namespace vantoro
