// Splitting a delimiter sample and scoring one candidate.
#include "processing/reading/delimiter_scoring.h"

#include <map>
#include <string>

#include "processing/reading/delimiter_value_types.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

bool is_blank(char c) { return c == ' '; }

class sample_splitter {
public:
    sample_splitter(std::string_view sample, char32_t delimiter)
        : s_(sample), blank_delimiter_(delimiter == U' ') {
        append_utf8(delimiter_, delimiter);
    }

    std::vector<sample_record> split(bool cut_off) {
        std::vector<sample_record> records;
        while (pos_ < s_.size()) {
            if (s_[pos_] == '\n') {
                ++pos_;
                continue;
            }
            if (blank_delimiter_ && blank_line()) continue;
            sample_record record;
            bool complete = read_record(record);
            // A record that runs into the end of a cut-off sample may be missing fields.
            bool at_end = pos_ >= s_.size();
            if (!complete || (at_end && cut_off)) {
                // A single cut record (a header longer than the sample) is still better
                // evidence than none.
                if (records.empty() && complete) records.push_back(std::move(record));
                break;
            }
            records.push_back(std::move(record));
        }
        return records;
    }

private:
    // Skips a line of blanks (only for the blank delimiter, where it holds no fields).
    bool blank_line() {
        std::size_t p = pos_;
        while (p < s_.size() && is_blank(s_[p])) ++p;
        if (p < s_.size() && s_[p] != '\n') return false;
        pos_ = p;
        return true;
    }

    // Reads one record; false when it ends inside a quoted field.
    bool read_record(sample_record& record) {
        if (blank_delimiter_)
            while (pos_ < s_.size() && is_blank(s_[pos_])) ++pos_;
        for (;;) {
            sample_field field;
            if (!read_field(field)) return false;
            record.push_back(field);
            if (pos_ >= s_.size()) return true;
            if (s_[pos_] == '\n') {
                ++pos_;
                return true;
            }
            pos_ += delimiter_.size();
            if (blank_delimiter_) {
                while (pos_ < s_.size() && is_blank(s_[pos_])) ++pos_;
                if (pos_ >= s_.size()) return true;
                if (s_[pos_] == '\n') {
                    ++pos_;
                    return true;
                }
            }
        }
    }

    bool at_delimiter(std::size_t p) const {
        return s_[p] == delimiter_[0] && (delimiter_.size() == 1 || s_.compare(p, delimiter_.size(), delimiter_) == 0);
    }

    bool at_field_end(std::size_t p) const { return p >= s_.size() || s_[p] == '\n' || at_delimiter(p); }

    bool read_field(sample_field& field) {
        // Blanks before an opening quote are allowed here (", \"a, b\"" is common); the
        // delimiter is what is being guessed, not the reader's strictness.
        std::size_t p = pos_;
        while (p < s_.size() && is_blank(s_[p]) && !blank_delimiter_) ++p;
        if (p < s_.size() && s_[p] == '"') return read_quoted(field, p + 1);
        std::size_t begin = pos_;
        while (!at_field_end(pos_)) ++pos_;
        field.text = s_.substr(begin, pos_ - begin);
        field.malformed = field.text.find('"') != std::string_view::npos;
        return true;
    }

    bool read_quoted(sample_field& field, std::size_t begin) {
        std::size_t p = begin;
        for (;;) {
            std::size_t quote = s_.find('"', p);
            if (quote == std::string_view::npos) return false;
            if (quote + 1 < s_.size() && s_[quote + 1] == '"') {
                p = quote + 2;
                continue;
            }
            field.text = s_.substr(begin, quote - begin);
            p = quote + 1;
            break;
        }
        field.quoted = true;
        while (p < s_.size() && is_blank(s_[p]) && !blank_delimiter_) ++p;
        if (!at_field_end(p)) {
            field.malformed = true;
            while (!at_field_end(p)) ++p;
        }
        pos_ = p;
        return true;
    }

    std::string_view s_;
    std::string delimiter_;  // UTF-8
    bool blank_delimiter_;
    std::size_t pos_ = 0;
};

bool looks_typed(const sample_field& field) {
    if (field.malformed) return false;
    if (field.quoted) return true;
    std::string_view text = field.text;
    // Some writers quote with apostrophes ('2/1/03'); the value inside is what counts.
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
    return classify_value(text) != value_type::untyped;
}

// Whether `left` + `delimiter` + `right` is one value that the split cut in two: a number, date
// or time, or an address neither piece of which is an address already (an address swallows
// whatever follows it, so "https://a.com/x~555" alone proves nothing).
bool joins_into_value(std::string_view left, std::string_view right, std::string_view delimiter,
                      std::string& joined) {
    joined.assign(left).append(delimiter).append(right);
    value_type t = classify_value(joined);
    if (t == value_type::number || t == value_type::date_time) return true;
    return t == value_type::web_address && classify_value(left) != value_type::web_address &&
           classify_value(right) != value_type::web_address;
}

// Marks the fields of `record` that are pieces of one value cut apart by `delimiter`: adjacent
// plain fields that join into a number, date, time or address ("12" "50" from "12.50", "12"
// "30" from "12:30", "https" "//example.com" from a web address). A comma is exempt unless
// `judge_commas`, since "1,2" is both a comma-decimal number and two fields of a comma-separated
// table, and "Smith, John" is both a name and two fields; so is a blank, which separates a date
// from its time.
std::vector<bool> cut_pieces(const sample_record& record, char32_t delimiter, bool judge_commas) {
    std::vector<bool> cut(record.size(), false);
    if ((delimiter == U',' && !judge_commas) || delimiter == U' ') return cut;
    std::string written;
    append_utf8(written, delimiter);
    auto plain = [&](std::size_t i) { return !record[i].quoted && !record[i].malformed && !record[i].text.empty(); };
    std::string joined;
    for (std::size_t i = 0; i + 1 < record.size(); ++i) {
        if (!plain(i) || !plain(i + 1)) continue;
        if (joins_into_value(record[i].text, record[i + 1].text, written, joined)) cut[i] = cut[i + 1] = true;
        // Under a one-field first record, "Smith, John" is one value written as prose writes
        // it (a blank after the comma), not two fields.
        if (judge_commas && delimiter == U',' && record[i + 1].text.front() == ' ' &&
            classify_value(record[i].text) == value_type::text && classify_value(record[i + 1].text) == value_type::text)
            cut[i] = cut[i + 1] = true;
        if (i + 2 < record.size() && plain(i + 2)) {
            joined.assign(record[i].text).append(written).append(record[i + 1].text);
            joined.append(written).append(record[i + 2].text);
            if (classify_value(joined) == value_type::date_time) cut[i] = cut[i + 1] = cut[i + 2] = true;
        }
    }
    return cut;
}

}  // namespace

std::vector<sample_record> split_sample(std::string_view sample, char32_t delimiter, bool cut_off) {
    return sample_splitter(sample, delimiter).split(cut_off);
}

candidate_score score_candidate(std::string_view sample, char32_t delimiter, bool cut_off) {
    candidate_score score;
    score.delimiter = delimiter;
    const std::vector<sample_record> records = split_sample(sample, delimiter, cut_off);
    score.records = records.size();
    if (records.empty()) return score;

    std::map<std::size_t, std::size_t> records_by_width;
    for (const auto& record : records) {
        ++records_by_width[record.size()];
        if (record.size() > 1) ++score.split_records;
    }
    for (const auto& [width, count] : records_by_width) {
        if (count >= score.modal_records) {
            score.modal_fields = width;
            score.modal_records = count;
        }
    }
    score.title_line = score.modal_fields > 1 && records.size() > 1 && records.front().size() == 1 &&
                       records[1].size() == score.modal_fields;
    score.header_fits = records.front().size() == score.modal_fields || score.title_line;

    // A one-field first record over split rows may be a single column whose values a comma has
    // cut ("12,50", "1,234,567.00", "Smith, John"); only then are comma pieces judged like other
    // cuts.
    const bool judge_commas = records.front().size() == 1 && score.modal_fields >= 2;
    std::size_t fields = 0;
    std::size_t typed_fields = 0;
    std::size_t value_fields = 0;
    for (const auto& record : records) {
        const std::vector<bool> cut = cut_pieces(record, delimiter, judge_commas);
        for (std::size_t i = 0; i < record.size(); ++i) {
            ++fields;
            typed_fields += !cut[i] && looks_typed(record[i]);
            if (!cut[i] && !record[i].quoted) {
                value_type t = classify_value(record[i].text);
                value_fields += t == value_type::number || t == value_type::date_time;
            }
            if (record.size() > 1 && record[i].quoted && !record[i].malformed) ++score.closed_quotes;
        }
    }

    // Each shape (field count) earns its records, weighted by how much splitting it shows; the
    // sum is shared among the shapes, so a ragged split scores less than a regular one.
    double shape_sum = 0;
    for (const auto& [width, count] : records_by_width)
        shape_sum += static_cast<double>(count) * static_cast<double>(width - 1) / static_cast<double>(width);
    score.shape = shape_sum / static_cast<double>(records_by_width.size());
    score.typed = static_cast<double>(typed_fields) / static_cast<double>(fields);
    score.values = static_cast<double>(value_fields) / static_cast<double>(fields);
    score.total = score.shape * score.typed;
    return score;
}

}  // namespace vantoro
