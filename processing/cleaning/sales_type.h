// Normalising the sales type, so that spellings such as "ad-supported stream" and
// "Ad - Supported  Stream" become one type, AD_SUPPORTED_STREAM.
#pragma once

#include <string>
#include <string_view>

#include "processing/report_table.h"
#include "processing/work_progress.h"

namespace vantoro {

// `text` trimmed of surrounding whitespace, each maximal run of whitespace and hyphen-minus
// characters replaced by one "_", then upper-cased with the full Unicode case mapping. Other dash
// characters stay as they are, and no other merging happens: "DOWN-LOAD" becomes DOWN_LOAD.
std::string normalize_sales_type(std::string_view text);

// The normalised form of every cell of the text column `types`, where a missing cell counts as
// its text form "nan" (so it becomes NAN and the result has no missing cell). A report has few
// distinct spellings, so each is normalised once; the results share one small store in which
// each distinct type is stored once, so equal types have equal cells. The cells are rewritten in
// place. `progress`, when given, hears of the rows done and may stop the work (work_cancelled).
// A long column is normalised on up to `threads` threads (0: one per processor core), with the
// same result for every count.
column normalize_sales_type_column(column types, work_progress* progress = nullptr, std::size_t threads = 1);

}  // namespace vantoro
