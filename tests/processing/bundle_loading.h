// Loads report bytes the way the program does (through a scratch file and process_file), and
// reads the store totals of the result: for the tests of how statements are read.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "processing/load_options.h"
#include "processing/result_bundle.h"
#include "tests/processing/temp_file.h"

namespace vantoro::testing_support {

// The six required columns, in the order most statements have them.
inline const std::string known_header =
    "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n";

// Store -> {units, royalty} of a bundle's store summary.
inline std::map<std::string, std::pair<double, double>> store_totals(const result_bundle& b) {
    std::map<std::string, std::pair<double, double>> out;
    const report_table& t = b.store_summary;
    for (std::size_t i = 0; i < t.row_count(); ++i)
        out[std::string(t["Store Name"].text(i))] = {t["Total_Units"].number(i), t["Total_Royalty"].number(i)};
    return out;
}

inline result_bundle load(const std::string& bytes, const load_options& options = {}) {
    temp_file file(bytes);
    return process_file(file.path(), options);
}

}  // namespace vantoro::testing_support
