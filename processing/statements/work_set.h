// A work set: the statements of a load (their paths, reading settings, column choices, whether a
// repeating statement is kept) and the exchange rates, saved as a small text file that opens again
// later. The file is plain UTF-8 text, one setting a line, so that a user can read it:
//
//   Vantoro work set 1
//   rates USD
//   rate EUR 1.08
//   statement /home/ana/royalties/2024-01.csv
//   size 48213
//   fingerprint 1234567890
//   delimiter ;
//   encoding Windows-1252
//   header-line 3
//   column Store Name=Retailer
//   column Sales Type=-
//   for-headers Period|Retailer|...   (each header escaped; '|' between them)
//   keep
//
// A text that holds a line end, a backslash or a '|' is written with \n, \r, \\ and \| .
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "processing/statements/statement_set.h"

namespace vantoro {

struct work_set {
    std::vector<statement_request> statements;
    /// The size and fingerprint each statement had when the set was saved (0: not known).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> saved_prints;
    std::optional<exchange_rates> rates;
};

/// The text of a work set file. `prints` gives each statement's size and fingerprint (or is
/// empty).
std::string work_set_text(const work_set& set);

/// Reads a work set file's text; throws processing_error naming the line that does not read.
work_set parse_work_set(const std::string& text);

/// Writes `set` to `path` (replacing it); throws processing_error when it cannot.
void save_work_set(const work_set& set, const std::string& path);

/// A work set read from `path`, its statements checked: one whose file is gone is looked for
/// beside the work set file (the folder moved together); `notes` receives, for each statement
/// that moved or changed since, a sentence saying so. Statements whose file is found neither way
/// stay in the set (their load then fails with the reason). Throws processing_error when the
/// file cannot be read or is not a work set.
work_set open_work_set(const std::string& path, std::vector<std::string>& notes);

}  // namespace vantoro
