// Delimiter detection: the sample from the start of the file, the candidates, the choice among
// their scores, and the fallback when no candidate convinces.
#include "processing/reading/delimiter_detection.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <unicode/uchar.h>

#include "processing/reading/delimiter_scoring.h"
#include "processing/reading/open_report_file.h"
#include "processing/reading/text_encoding.h"
#include "processing/report_table.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The sample decoded from `bytes`; `complete` tells whether it holds more than the sample
// limit, so that reading further could not change it.
std::string decode_sample(std::string_view bytes, bool& complete) {
    std::string text = drop_invalid_utf8(bytes);
    std::string_view rest = text;
    if (rest.substr(0, utf8_bom.size()) == utf8_bom) rest.remove_prefix(utf8_bom.size());
    std::string sample;
    std::size_t chars = 0;
    std::size_t i = 0;
    for (; i < rest.size() && chars <= delimiter_sample_chars; ++i) {
        char c = rest[i];
        if (c == '\r') {
            if (i + 1 < rest.size() && rest[i + 1] == '\n') ++i;
            c = '\n';
        }
        if (!is_continuation_byte(c)) ++chars;
        if (chars <= delimiter_sample_chars) sample += c;
    }
    // A CR at the very end might still be followed by its LF: only a character after it makes
    // the sample final.
    complete = chars > delimiter_sample_chars;
    return sample;
}

bool is_ascii_letter_or_digit(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::size_t count_chars(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !is_continuation_byte(c); }));
}

// The four delimiters of most delimited files, in the order ties are settled.
constexpr std::array<char32_t, 4> usual_delimiters = {U',', U';', U'\t', U'|'};

bool is_usual(char32_t c) {
    return std::find(usual_delimiters.begin(), usual_delimiters.end(), c) != usual_delimiters.end();
}

// Control characters other than the line ends and the tab (U+0001, the information separators
// U+001C..U+001F) never live inside a value: exports put them between fields precisely because
// no text holds them, so they are judged like the usual four.
bool is_control_separator(char32_t c) { return c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r'; }

// Other characters become candidates when they show up on at least this share of the lines.
constexpr double unusual_candidate_line_share = 0.5;

// At most this many other characters are scored (the most widespread ones), so that a sample
// full of distinct symbols costs no more than a few dozen splits of 4096 characters.
constexpr std::size_t max_unusual_candidates = 24;

// Punctuation that lives inside values (decimals, dates, paths, names, brackets, markup) and that no
// delimited file we know of uses between fields; splitting there only ever cuts values apart.
constexpr std::string_view never_delimiters = ".-/_()[]{}<>=&'\"`\\";

// A split on other punctuation (':', '^', '~', '#', '!'...) must beat the usual delimiters
// clearly: some of it lives inside values (times, web addresses, numbering).
constexpr double unusual_delimiter_weight = 0.6;

// A split at blanks competes only at this weight: blanks live inside text values, so a split
// there wins only when nothing else makes a table.
constexpr double blank_delimiter_weight = 0.5;

// A split on an unusual character is believed only when it is this regular (share of records
// with the most common field count).
constexpr double unusual_min_regular_share = 0.7;

// Fields that the only record of a sample (a header without rows) needs to show its shape.
constexpr std::size_t single_record_min_fields = 3;

// A blank-separated table must look typed at least this much.
constexpr double blank_min_typed_share = 0.9;

// Share of records with the most common field count that a blank-separated table needs.
constexpr double blank_min_regular_share = 0.8;

// Records with the common shape that a blank-separated table needs (two lines of two words are
// as likely a one-column file of titles).
constexpr std::size_t blank_min_regular_records = 3;

// Share of fields reading as numbers, dates or times that a blank-separated table needs: words
// separated by blanks are prose, not a table.
constexpr double blank_min_value_share = 0.2;

// Below this share of typed-looking fields a split is noise, whatever its shape.
constexpr double min_typed_share = 0.5;

// A split on an unusual character must leave at least this share of typed-looking fields.
constexpr double unusual_min_typed_share = 0.9;

// Whether `c` may separate fields at all: not a letter, a digit, a quote character, white space,
// a combining or format character (those belong to the letters around them), and not one of
// the never_delimiters. Character classes come from ICU.
bool may_delimit(char32_t c) {
    if (c == U'\n' || c == U' ') return false;  // line ends; the blank is judged on its own
    if (c < 0x80) {
        if (is_ascii_letter_or_digit(c)) return false;
        if (c == U'\v' || c == U'\f') return false;  // white space
        if (c < 0x20 || c == 0x7F) return true;
        return never_delimiters.find(static_cast<char>(c)) == std::string_view::npos;
    }
    const auto u = static_cast<UChar32>(c);
    if (c == 0xFFFD || u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || u_hasBinaryProperty(u, UCHAR_WHITE_SPACE) ||
        u_hasBinaryProperty(u, UCHAR_QUOTATION_MARK))
        return false;
    switch (u_charType(u)) {
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_FORMAT_CHAR:
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
            return false;
        default:
            return true;
    }
}

// Candidates: the usual four, then other characters frequent enough to be a delimiter (in code
// order), then a blank when nearly every line has one.
std::vector<char32_t> candidates_for(std::string_view sample, bool cut_off) {
    // The last line of a cut-off sample is incomplete; it says nothing about the others.
    if (cut_off && sample.rfind('\n') != std::string_view::npos) sample = sample.substr(0, sample.rfind('\n') + 1);
    struct seen {
        std::size_t lines_with = 0;
        std::size_t last_line = 0;  // 1-based line of the last count, so a line counts once
    };
    std::array<seen, 128> ascii{};
    std::unordered_map<char32_t, seen> others;
    std::size_t lines = 0;
    bool line_has_text = false;
    auto count = [&](seen& s) {
        if (s.last_line == lines + 1) return;
        s.last_line = lines + 1;
        ++s.lines_with;
    };
    for (std::size_t pos = 0; pos < sample.size();) {
        const auto byte = static_cast<unsigned char>(sample[pos]);
        if (byte == '\n') {
            ++pos;
            if (line_has_text) ++lines;
            line_has_text = false;
            continue;
        }
        line_has_text = true;
        if (byte < 0x80) {
            ++pos;
            count(ascii[byte]);
            continue;
        }
        const char32_t c = decode_utf8(sample, pos);
        if (may_delimit(c)) count(others[c]);
    }
    if (line_has_text) ++lines;

    std::vector<char32_t> candidates(usual_delimiters.begin(), usual_delimiters.end());
    if (lines == 0) return candidates;
    const auto needed = std::max<std::size_t>(1, static_cast<std::size_t>(unusual_candidate_line_share * lines + 0.5));
    std::vector<std::pair<std::size_t, char32_t>> frequent;
    for (char32_t c = 0; c < 128; ++c)
        if (!is_usual(c) && may_delimit(c) && ascii[c].lines_with >= needed) frequent.emplace_back(ascii[c].lines_with, c);
    for (const auto& [c, s] : others)
        if (s.lines_with >= needed) frequent.emplace_back(s.lines_with, c);
    if (frequent.size() > max_unusual_candidates) {
        std::sort(frequent.begin(), frequent.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        frequent.resize(max_unusual_candidates);
    }
    std::sort(frequent.begin(), frequent.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& f : frequent) candidates.push_back(f.second);
    // Blanks compete when nearly every line has one (a ragged line may hold a single value).
    if (static_cast<double>(ascii[' '].lines_with) >= blank_min_regular_share * static_cast<double>(lines))
        candidates.push_back(U' ');
    return candidates;
}

// The weighted score of a candidate, or 0 when its split is not convincing at all.
double weighed(const candidate_score& s) {
    // The most common row splits into several fields.
    const bool splits_rows = s.modal_fields >= 2;
    // At least half of the records are split.
    const bool mostly_split = s.split_records * 2 >= s.records;
    // Enough of the fields look like values rather than glued or cut pieces.
    const bool typed_enough = s.typed >= min_typed_share;
    if (!splits_rows || !mostly_split || !typed_enough) return 0;
    if (is_usual(s.delimiter) || is_control_separator(s.delimiter)) return s.total;

    // Records that share the most common field count, as a share of all records but a title line.
    const double regular_share =
        static_cast<double>(s.modal_records) / static_cast<double>(s.records - (s.title_line ? 1 : 0));
    // More than one record shows the shape (one line proves nothing for a rare delimiter),
    // or quoted fields close right before it more than once, or a header alone (the only
    // record) splits into several fields that all look like names or values.
    const bool shape_repeats = s.modal_records >= 2 || s.closed_quotes >= 2 ||
                               (s.records == 1 && s.modal_fields >= single_record_min_fields && s.typed >= 1.0);
    if (s.delimiter == ' ') {
        // Nearly every record of several has the same number of fields, nearly all fields look
        // typed, and some are numbers or dates. Quoted fields closed right before blanks, about
        // one per record, show the shape in fewer records and make a table of texts without
        // numbers believable.
        const bool quoted_throughout = s.closed_quotes >= 2 && s.closed_quotes >= s.modal_records;
        const std::size_t regular_records_needed = s.closed_quotes >= 2 ? 2 : blank_min_regular_records;
        const double regular_share_needed = quoted_throughout ? unusual_min_regular_share : blank_min_regular_share;
        const bool clearly_blank_separated =
            s.modal_records >= regular_records_needed && regular_share >= regular_share_needed &&
            s.typed >= blank_min_typed_share && (s.values >= blank_min_value_share || quoted_throughout);
        return clearly_blank_separated ? s.total * blank_delimiter_weight : 0;
    }
    const bool regular_enough = shape_repeats && regular_share >= unusual_min_regular_share;
    // Nearly every field looks like a value.
    const bool clearly_typed = s.typed >= unusual_min_typed_share;
    // The first record (the header, when there is one, or the one after a title line) has the
    // common shape too.
    const bool first_record_fits = s.header_fits;
    return regular_enough && clearly_typed && first_record_fits ? s.total * unusual_delimiter_weight : 0;
}

// A first line "sep=X" names the delimiter explicitly (spreadsheet programs write it).
std::optional<char32_t> declared_delimiter(std::string_view sample) {
    std::string_view first = sample.substr(0, sample.find('\n'));
    if (first.size() < 5 || first.substr(0, 4) != "sep=") return std::nullopt;
    std::size_t pos = 4;
    const char32_t c = decode_utf8(first, pos);
    if (pos != first.size() || is_ascii_letter_or_digit(c) || c == U'"') return std::nullopt;
    return c;
}

// `sample` without the comment lines ("# exported by ...") above the table, which hold no
// fields; when every line is such a line, nothing is taken away.
std::string_view without_leading_comments(std::string_view sample) {
    std::size_t start = 0;
    while (start < sample.size() && sample[start] == '#') {
        std::size_t end = sample.find('\n', start);
        if (end == std::string_view::npos) return sample;
        start = end + 1;
    }
    return sample.substr(start);
}

// Whether `sample`, which no candidate splits convincingly, is one column whose values hold
// commas ("1,234.56" under a header "Amount"): the fallback would split at ',' (no tab, no ';'),
// the first record holds no comma outside quotes, and a later one does. Reading such a file at
// ',' fails on a field count; read as one column it tells the user which columns it lacks.
bool holds_one_column_with_commas(std::string_view sample, bool cut_off) {
    if (fallback_delimiter(sample) != U',') return false;
    const std::vector<sample_record> records = split_sample(sample, U',', cut_off);
    if (records.size() < 2 || records.front().size() != 1) return false;
    return std::any_of(records.begin() + 1, records.end(), [](const sample_record& r) { return r.size() > 1; });
}

}  // namespace

std::string delimiter_sample(std::string_view file_start) {
    bool complete = false;
    return decode_sample(file_start, complete);
}

char32_t fallback_delimiter(std::string_view sample) {
    // Tab first, then semicolon: a character that rarely appears in values outranks one that
    // often does; the comma is the default.
    const bool has_tab = sample.find('\t') != std::string_view::npos;
    const bool has_semicolon = sample.find(';') != std::string_view::npos;
    if (has_tab) return U'\t';
    if (has_semicolon) return U';';
    return U',';
}

char32_t one_column_delimiter(std::string_view sample) {
    std::string written;
    for (char32_t c : {U'\x1F', U'\x1E', U'\x1D', U'\x1C'}) {
        if (sample.find(static_cast<char>(c)) == std::string_view::npos) return c;
    }
    for (char32_t c = 0xE000;; ++c) {
        written.clear();
        append_utf8(written, c);
        if (sample.find(written) == std::string_view::npos) return c;
    }
}

std::optional<char32_t> sniff_delimiter(std::string_view sample) {
    if (auto declared = declared_delimiter(sample)) return declared;
    // A full-length sample that stops inside a line was cut there by the sample limit.
    const bool cut_off = !sample.empty() && sample.back() != '\n' && count_chars(sample) >= delimiter_sample_chars;
    sample = without_leading_comments(sample);

    std::optional<char32_t> best;
    double best_score = 0;
    for (char32_t c : candidates_for(sample, cut_off)) {
        double score = weighed(score_candidate(sample, c, cut_off));
        // Candidates come in the order that settles ties: the first of equal scores stays.
        if (score > best_score * (1 + 1e-9) && score > 0) {
            best = c;
            best_score = score;
        }
    }
    if (!best && holds_one_column_with_commas(sample, cut_off)) return one_column_delimiter(sample);
    return best;
}

char32_t detect_delimiter_in(std::string_view text) {
    // 4096 characters take at most four bytes each, and the sample needs one more character to
    // know it is complete.
    constexpr std::size_t enough_bytes = (delimiter_sample_chars + 2) * 4;
    const std::string sample = delimiter_sample(text.substr(0, enough_bytes));
    if (auto found = sniff_delimiter(sample)) return *found;
    return fallback_delimiter(sample);
}

char32_t detect_delimiter(const std::string& file_path) {
    const int fd = open_report_file(file_path);
    // Closes the file on every way out.
    std::unique_ptr<const int, void (*)(const int*)> closer(&fd, [](const int* f) { ::close(*f); });
    std::string bytes;
    std::string sample;
    char chunk[1 << 14];
    bool at_end = false;
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw processing_error("Cannot read the file '" + file_path + "': " + std::strerror(errno) + ".");
        }
        if (got > 0) bytes.append(chunk, static_cast<std::size_t>(got));
        bool complete = false;
        sample = decode_sample(bytes, complete);
        at_end = got == 0;
        if (complete || at_end) break;
    }
    // A file in another encoding is sampled from its decoded text, as the reader splits it.
    const text_encoding encoding = detect_encoding(bytes, at_end);
    if (encoding != text_encoding::utf8) return detect_delimiter_in(decode_to_utf8(bytes, encoding)->view());
    if (auto found = sniff_delimiter(sample)) return *found;
    return fallback_delimiter(sample);
}

}  // namespace vantoro
