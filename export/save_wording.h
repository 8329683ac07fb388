// How the messages of a safe save name the work and what it writes, so that the workbook export
// and a chart's "Save as…" give the same reasons in their own words.
#pragma once

#include <string>

namespace vantoro {

struct save_wording {
    // The work, as in "changed by someone else during the export" and "the export's temporary file".
    std::string work = "the export";
    // What is written, as in "writing the workbook failed".
    std::string content = "the workbook";
};

}  // namespace vantoro
