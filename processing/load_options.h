// How a report is to be read: every setting defaults to what detection and the column resolver
// decide, so load_options{} reads a report exactly as a load without any choice does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "processing/reading/text_encoding.h"

namespace vantoro {

/// The text every row takes for a column the report does not have (Sales Type, Sales Region or
/// Sales Period chosen as "not in this report"). The sales type is then normalised like any
/// other, to "NOT_IN_REPORT".
inline constexpr std::string_view not_in_report_text = "Not in report";

/// The user's say on which header holds which required column.
struct column_choice {
    /// Required name ("Store Name", ..., "Sales Period") -> the file's header that holds it, or
    /// nullopt for a column the report does not have (allowed for Sales Type, Sales Region and
    /// Sales Period only). A required name not listed is resolved as without a choice.
    std::vector<std::pair<std::string, std::optional<std::string>>> picks;
    /// When set, the choice applies only to a report whose headers are exactly these, in this
    /// order; a report with other headers is read as without a choice.
    std::optional<std::vector<std::string>> for_headers;
};

struct load_options {
    /// The field delimiter; nullopt: detected from the decoded start of the file.
    std::optional<char32_t> delimiter;
    /// The text encoding; nullopt: detect_encoding().
    std::optional<text_encoding> encoding;
    /// The file line (1 is the first line, as an editor counts) that holds the header; nullopt:
    /// the first non-blank line, or a later one when title lines stand above the table (see
    /// reading/header_line.h).
    std::optional<std::size_t> header_line;
    /// Which header holds which required column; nullopt: the column resolver decides.
    std::optional<column_choice> columns;
    /// Column choices remembered from earlier loads, each for its exact list of headers: when
    /// `columns` does not apply, the first of them whose headers are the report's decides, as a
    /// choice would.
    std::vector<column_choice> layouts;
    /// When the resolver (and no choice) leaves a required column or "Sales Period" unfound,
    /// take propose_columns() for the missing ones instead of failing.
    bool propose_columns = false;
    /// The threads a load of a large report runs on (0: one per processor core). Every result
    /// is the same whatever the number; the setting is there to measure and compare.
    std::size_t threads = 0;
    /// Whether the insights (periods, the largest groups, the data checks) are computed; without
    /// them the bundle's insights are empty. The window always asks for them; the setting lets a
    /// benchmark measure what they cost.
    bool insights = true;
    /// The workbook sheet to read: its name, or failing that its place (1 is the first);
    /// nullopt: the first sheet that holds a statement. Ignored for a text report.
    std::optional<std::string> sheet;
};

}  // namespace vantoro
