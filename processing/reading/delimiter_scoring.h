// Splitting a delimiter sample with one candidate, and scoring how much the result looks like a
// table: regular row shapes and fields that look like typed values.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vantoro {

struct sample_field {
    std::string_view text;  // as written, without the enclosing quotes of a quoted field
    bool quoted = false;    // enclosed in double quotes, closed before the next delimiter
    bool malformed = false; // text after a closing quote, or a quote inside a plain field
};

using sample_record = std::vector<sample_field>;

// The records of `sample` (UTF-8, LF line ends) split at the code point `delimiter`, quote-aware.
// Blank lines are left out. A record still open at the end (inside a quoted field, or `cut_off`
// by the sample limit) is left out too. For a blank delimiter, runs of blanks separate one pair
// of fields and blanks at either end of a line separate nothing.
std::vector<sample_record> split_sample(std::string_view sample, char32_t delimiter, bool cut_off);

struct candidate_score {
    char32_t delimiter = 0;
    std::size_t records = 0;       // records scored
    std::size_t modal_fields = 0;  // the most common field count (the larger one on a tie)
    std::size_t modal_records = 0; // records with that field count
    std::size_t split_records = 0; // records with more than one field
    bool header_fits = false;      // the first record, or the second after a title line, has the modal field count
    bool title_line = false;       // the first record is one field above records of the modal field count
    std::size_t closed_quotes = 0; // well-formed quoted fields in records with several fields
    double shape = 0;              // regularity of the row shapes; grows with the records
    double typed = 0;              // share of fields that look like typed values, 0..1
    double values = 0;             // share of fields that read as numbers, dates or times, 0..1
    double total = 0;              // shape * typed
};

candidate_score score_candidate(std::string_view sample, char32_t delimiter, bool cut_off);

}  // namespace vantoro
