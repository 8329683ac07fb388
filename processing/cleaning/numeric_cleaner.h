// The numeric cleaner: turns a text column of amounts written in many styles (currency words,
// comma or point thousands separators, comma decimals, accounting brackets) into numbers.
#pragma once

#include <string_view>

#include "processing/report_table.h"
#include "processing/work_progress.h"

namespace vantoro {

/// The three ways of reading a cell's filtered text.
enum class number_reading {
    /// A comma followed by exactly three digits (and then no digit, E or e) separates thousands
    /// and is deleted; "." is the decimal point: "1,234.56" -> 1234.56.
    first,
    /// Every "." is deleted and every "," becomes the decimal point: "1.234,56" -> 1234.56.
    second,
    /// Every "," is deleted: "1,234e5" -> 123400000.
    third,
};

/// One cell read alone in one reading; NaN when it does not read. The steps:
/// 1. Trim surrounding whitespace. "", "nan", "none", "na" and "null" (exactly, lower case) are
///    missing markers and read as NaN.
/// 2. Filter: keep only decimal digits (of any script), ".", "-", "," and the letters E and e.
///    A decimal digit other than 0 to 9 that survives makes the cell unread in every reading.
///    Such digits come with their own script's separators ("١٢٣٫٤٥" with the Arabic decimal
///    separator, "１２３．４５" with the full-width stop), which the filter deletes, so reading
///    the digits would silently move the decimal point (12345 instead of 123.45); a dropped,
///    counted row is the safer outcome.
/// 3. Accounting brackets: when the nearest bracket before the first digit is "(", the nearest
///    after the last digit is ")" and no bracket falls between the digits, the amount is negative
///    and the filtered text gets a leading "-": "(1,234)", "Rp (1.234,56)", "(Rp 1.234,56)",
///    "($1,234.00)" ("(0)" reads as -0, like "-0"). A text that already carries a leading minus inside the brackets ("(-5)",
///    "-(5)") then holds two and does not read: the two notations contradict or repeat each
///    other, and a dropped, counted row is safer than a guessed sign. A lone or unmatched bracket
///    ("(1,234", "5 (est)") is deleted by the filter like any other character.
/// 4. Apply the reading's comma and point rule and read the result with parse_cleaned_number
///    (number_syntax.h). A trailing minus ("1,234-") never reads.
double read_cell(std::string_view text, number_reading reading);

/// The column `s` as numbers: same length and order, NaN where a cell is missing or unreadable.
/// Never fails on cell content; does not depend on the process locale.
///
/// "Missing fraction" is missing cells / all cells, cells missing from the start included; it
/// "exceeds" when strictly greater than 0.15 (a column without cells never exceeds).
/// 1. Every cell is read with the first reading.
/// 2. If the missing fraction exceeds, the whole column is read with the second reading, which
///    replaces the first only when it leaves strictly fewer cells missing (a tie keeps the first).
/// 3. If the missing fraction still exceeds, the third reading fills the cells that are still
///    missing, wherever it reads them. It never replaces a number already read: a comma-decimal
///    column with many empty cells keeps "Rp 1.234,56" as 1234.56 and "0,5" as 0.5, where letting
///    the third reading win would turn them into 1.23456 and 5.
/// The result holds doubles even when every cell is a whole number; how a number is written is
/// for the views and the workbook to decide. A number column is returned unchanged (it is
/// already clean).
/// `progress`, when given, hears of the rows read so far (each reading counts the rows again)
/// and may stop the work with work_cancelled. A long column is read on up to `threads` threads
/// (0: one per processor core); the numbers are the same for every count.
column clean_numeric(const column& s, work_progress* progress = nullptr, std::size_t threads = 1);

}  // namespace vantoro
