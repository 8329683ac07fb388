// Progress of a pass over the rows of a report: every 64k rows the rows done are recorded and a
// stop request is honoured. At 3 million rows that is a check every few milliseconds, at the
// cost of one test of the row number per row.
#pragma once

#include <cstddef>

#include "processing/work_progress.h"

namespace vantoro {

inline constexpr std::size_t rows_per_progress_step = std::size_t{1} << 16;

// Call for every row (or for the first row of every block of rows) of a pass.
inline void step_rows(work_progress* progress, std::size_t row) {
    if (progress != nullptr && row % rows_per_progress_step == 0) {
        progress->set_done(row);
        progress->check_cancelled();
    }
}

}  // namespace vantoro
