// The small note beside the "Delimiter" list after a load: what detection found and what the
// reader did on its own (a header below title lines, a totals line left out).
#pragma once

#include <string>

#include "processing/result_bundle.h"

namespace vantoro {

/// The note for a load read at `delimiter` (`delimiter_detected` when the list said "Auto") with
/// `source`, parts joined by " · ":
///   "detected: " and what detection chose worth naming: the delimiter when it was detected, the
///   encoding when it was detected and is not UTF-8 ("detected: ; · Windows-1252");
///   "N bytes not UTF-8, read as Windows-1252 (lines A, B)" when a UTF-8 report held stray bytes
///   ("first on lines A, B" when there are more bytes than lines);
///   "header on line N" when the header stood below title lines;
///   "total line N left out" when a totals row was dropped;
///   "line N kept as a sale: it equals the sum of the rows above" when the last row adds up to
///   the rows above but names a sale (or has no total label), so it was kept.
/// For a workbook, "sheet: NAME" stands first instead of what detection chose, and the other
/// parts say "row" where they say "line" ("header on row 3").
/// Empty when none of these applies (a chosen delimiter, UTF-8, header on top, no totals row).
std::string loaded_source_note(char32_t delimiter, bool delimiter_detected, const report_source& source);

}  // namespace vantoro
