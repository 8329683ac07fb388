// The result bundle of one report and process_file, the whole processing of a report file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "processing/report_table.h"
#include "processing/work_progress.h"

namespace vantoro {

struct result_bundle {
    // The kept rows of the report, every column in file order, the five required columns under
    // their fixed names, "Units of Sold" and "Final Royalty" as numbers, "Sales Type" normalised.
    report_table df_cleaned;
    // Store Name, Total_Units, Total_Royalty, Avg_Royalty_Per_Play, Est_Low, Est_High, Sales Period.
    report_table store_summary;
    // Store Name, Sales Type, Sales Period, Sales Region, Avg Royalty, Higher Royalty, Lower Royalty.
    report_table detail_ext;
    // Sales Region, Total_Units, Total_Royalty, Avg_Royalty_Per_Play, Sales Period.
    report_table region;
    // Data rows removed because their unit count or royalty did not read as a number.
    std::int64_t dropped_rows = 0;
    // The delimiter the file was read with: the one the caller named, or the detected one.
    char32_t delimiter = 0;
};

// Reads the report at `file_path` and builds its result bundle. The file is split at `delimiter`
// when one is given, otherwise at the detected one. `progress`, when given, hears of each stage
// and may stop the work (work_cancelled is thrown then, within a few milliseconds of the request
// on a quiet machine). The stages, in order: "Reading" and "Splitting" (done and total in bytes
// of the file), "Cleaning units", "Cleaning royalties", "Cleaning sales types" and "Summarising"
// (in rows).
// Throws processing_error with the user-visible message when the file cannot be read, a
// required column is missing, or the "Sales Period" column is absent.
result_bundle process_file(const std::string& file_path, std::optional<char32_t> delimiter = std::nullopt,
                           work_progress* progress = nullptr);

}  // namespace vantoro
