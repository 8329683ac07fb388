// Several statements loaded as one report: each read on its own terms, side by side on the
// cores, duplicates left out, currencies told apart, and the rows of all of them summarised as
// if one file held them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "processing/result_bundle.h"

namespace vantoro {

/// One statement to load.
struct statement_request {
    std::string path;
    /// Its reading settings: delimiter, encoding, header line, column choice (each detected when
    /// left empty). threads, insights and layouts come from statement_set_options.
    load_options options;
    /// The user keeps it although half or more of its rows repeat another statement's.
    bool keep_overlapping = false;
};

/// Exchange rates to one currency: `rates` gives what one unit of each currency is worth in
/// `target` ("EUR" -> 1.08 with target "USD").
struct exchange_rates {
    std::string target;
    std::vector<std::pair<std::string, double>> rates;
};

struct statement_set_options {
    /// Remembered column layouts, each for its exact headers (see load_options::layouts).
    std::vector<column_choice> layouts;
    /// Royalties in other currencies are converted to rates->target where a rate is given.
    std::optional<exchange_rates> rates;
    /// The threads of the whole load (0: one per core), and whether insights are found.
    std::size_t threads = 0;
    bool insights = true;
};

/// A load in which no statement could be used: every statement, each with its reason.
class statements_failed : public processing_error {
public:
    statements_failed(const std::string& message, std::vector<statement_info> statements)
        : processing_error(message), statements(std::move(statements)) {}
    std::vector<statement_info> statements;
};

/// Loads `requests` as one report. Each statement is read as process_file reads it; one that
/// fails is listed with its reason and the rest load. A statement whose bytes equal an earlier
/// one's is left out unread; one whose rows are half or more rows of an earlier loaded statement
/// is left out until kept. The bundle's tables are those of one file holding every kept row, in
/// the order of the requests, with a "Statement" column first when more than one statement is
/// in it; `statements` lists every request in order. With one request the bundle is exactly
/// process_file's (and a failure throws what process_file throws). With several and none usable,
/// throws statements_failed. `progress` hears "Reading statements" (bytes of all the files),
/// then the stages of a load from "Cleaning sales types" on; Cancel stops the whole load.
result_bundle process_statements(const std::vector<statement_request>& requests,
                                 const statement_set_options& options, work_progress* progress = nullptr);

/// The last component of `path` (after the last '/').
std::string file_name_of(const std::string& path);

}  // namespace vantoro
