// report_dump: a developer's view of report processing, as JSON on standard output.
//
//   report_dump [READING] FILE...          the result bundle of FILE as one JSON document, with
//                                          a "source" key: encoding, delimiter, header line,
//                                          columns read, a left-out total line, and the file's
//                                          kind (text, xlsx, ods, xls), sheets and sheet read; and an
//                                          "insights" key: "periods" ({period, units, royalty,
//                                          rate} in chart order) and "checks" ({kind, count,
//                                          lines}: the first 100 file lines, header = line 1)
//                                          several files: one report of every statement's rows, with a
//                                          "statements" list ({file, status, rows, dropped_rows,
//                                          periods, currency, units, royalty, duplicate_of, error}
//                                          for each file, in order) and a "currencies" key
//   report_dump [READING] FILE... --xlsx OUT  the workbook written to OUT by the window's export code
//   report_dump --count [READING] FILE...  only the row counts of the four tables and dropped_rows
//   report_dump --delimiter FILE...        the detected delimiter of each file, one JSON string a line
//
// READING settings, each optional and detected when left out:
//   --split-at X        split fields at X: one character, "tab", or its code as U+001F
//   --encoding NAME     UTF-8, UTF-16, Windows-1252 or ISO-8859-15
//   --header-line N     the header is on file line N (1 is the first line; a workbook's row N)
//   --sheet NAME|N      read the workbook sheet of that name, or failing that the Nth sheet
//                       (default: the first sheet that holds a statement)
//   --columns auto      take the proposal for columns the resolver does not find
//   --columns "Store Name=Retailer,Sales Type=-,..."
//                       read each named column from that header ("-": not in the report); a
//                       header holding "," or "=" cannot be named this way
//   --threads N         load on N threads (default: one per processor core); the output is
//                       the same for every N
//   --rates "EUR=1.08,GBP=1.27" --currency USD
//                       convert royalties in those currencies to USD (what one unit of each is
//                       worth in USD); the cleaned rows keep the original amount and currency
//   --keep N            keep statement N (1 is the first) although its rows repeat another's
//   --work-set FILE     load the statements, settings and rates a work set holds (its notes on
//                       statements that moved or changed go to standard error); FILEs given as
//                       well are added after its statements
//   --save-work-set OUT write the statements and settings of this load as a work set to OUT
//
// A failure prints its message on standard error and exits with status 1.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "processing/reading/delimiter_detection.h"
#include "processing/result_bundle.h"
#include "processing/statements/same_bytes.h"
#include "processing/statements/statement_set.h"
#include "processing/statements/work_set.h"
#include "processing/unicode_text.h"
#ifdef VANTORO_HAVE_EXPORT
#include "export/export_signals.h"
#include "export/workbook_writer.h"
#endif

namespace {

using vantoro::column;
using vantoro::load_options;
using vantoro::report_table;
using vantoro::result_bundle;

// A command line that does not fit; main prints the usage.
struct bad_arguments {
    std::string why;
};

// The delimiter written on the command line: one character, "tab", or "U+XXXX".
char32_t delimiter_argument(const std::string& text) {
    if (text == "tab" || text == "\\t") return U'\t';
    if (text.size() > 2 && (text[0] == 'U' || text[0] == 'u') && text[1] == '+') {
        unsigned long code = 0;
        const auto [end, error] = std::from_chars(text.data() + 2, text.data() + text.size(), code, 16);
        if (error == std::errc() && end == text.data() + text.size()) return static_cast<char32_t>(code);
    }
    std::size_t pos = 0;
    const char32_t c = vantoro::decode_utf8(text, pos);
    if (text.empty() || pos != text.size()) throw bad_arguments{"--split-at takes one character"};
    return c;
}

vantoro::column_choice columns_argument(const std::string& text) {
    vantoro::column_choice choice;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(start, comma - start);
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos) throw bad_arguments{"--columns takes NAME=HEADER items separated by ','"};
        const std::string name(vantoro::trim(item.substr(0, equals)));
        const std::string header = item.substr(equals + 1);
        if (header == "-")
            choice.picks.emplace_back(name, std::nullopt);
        else
            choice.picks.emplace_back(name, header);
        start = comma + 1;
    }
    return choice;
}

vantoro::exchange_rates rates_argument(const std::string& text) {
    vantoro::exchange_rates rates;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string item(vantoro::trim(text.substr(start, comma - start)));
        const std::size_t equals = item.find('=');
        double rate = 0;
        const char* first = item.data() + (equals == std::string::npos ? 0 : equals + 1);
        const auto [end, error] = std::from_chars(first, item.data() + item.size(), rate);
        if (equals == std::string::npos || error != std::errc() || end != item.data() + item.size() ||
            !std::isfinite(rate) || rate <= 0)
            throw bad_arguments{"--rates takes CODE=RATE items separated by ',', each rate a positive number"};
        rates.rates.emplace_back(std::string(vantoro::trim(item.substr(0, equals))), rate);
        start = comma + 1;
    }
    return rates;
}

// What a load of several statements takes beside each statement's reading settings.
struct set_arguments {
    std::optional<vantoro::exchange_rates> rates;
    std::vector<std::size_t> keep;  // statements kept although they repeat another's (0 is the first)
    std::optional<std::string> work_set_in, work_set_out;
    bool any() const { return rates.has_value() || !keep.empty() || work_set_in || work_set_out; }
};
set_arguments set_options;

// Takes the reading settings out of `args`, leaving the rest in order.
load_options take_reading_options(std::vector<std::string>& args) {
    load_options options;
    std::vector<std::string> rest;
    std::optional<std::string> currency;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takes_value = a == "--split-at" || a == "--encoding" || a == "--header-line" || a == "--columns" ||
                                 a == "--threads" || a == "--rates" || a == "--currency" || a == "--keep" ||
                                 a == "--work-set" || a == "--save-work-set" || a == "--sheet";
        if (!takes_value) {
            // An option this tool does not know is a mistake, never a file to open.
            if (a.starts_with("--") && a != "--xlsx") throw bad_arguments{"unknown option " + a};
            rest.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) throw bad_arguments{a + " needs a value"};
        const std::string& value = args[++i];
        if (a == "--work-set") {
            set_options.work_set_in = value;
        } else if (a == "--save-work-set") {
            set_options.work_set_out = value;
        } else if (a == "--rates") {
            const std::optional<std::string> target = set_options.rates ? std::optional(set_options.rates->target) : std::nullopt;
            set_options.rates = rates_argument(value);
            if (target) set_options.rates->target = *target;
        } else if (a == "--currency") {
            currency = value;
        } else if (a == "--keep") {
            std::size_t n = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (error != std::errc() || end != value.data() + value.size() || n == 0)
                throw bad_arguments{"--keep takes a statement number from 1"};
            set_options.keep.push_back(n - 1);
        } else if (a == "--sheet") {
            options.sheet = value;
        } else if (a == "--split-at") {
            options.delimiter = delimiter_argument(value);
        } else if (a == "--encoding") {
            options.encoding = vantoro::encoding_named(value);
            if (!options.encoding) throw bad_arguments{"unknown encoding " + value};
        } else if (a == "--header-line") {
            std::size_t line = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), line);
            if (error != std::errc() || end != value.data() + value.size() || line == 0)
                throw bad_arguments{"--header-line takes a line number from 1"};
            options.header_line = line;
        } else if (a == "--threads") {
            std::size_t threads = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), threads);
            if (error != std::errc() || end != value.data() + value.size() || threads == 0 || threads > 256)
                throw bad_arguments{"--threads takes a number from 1 to 256"};
            options.threads = threads;
        } else if (value == "auto") {
            options.propose_columns = true;
        } else {
            options.columns = columns_argument(value);
        }
    }
    if (currency && !set_options.rates) throw bad_arguments{"--currency goes with --rates"};
    if (set_options.rates && !currency) throw bad_arguments{"--rates needs --currency CODE, the currency to convert to"};
    if (currency) set_options.rates->target = *currency;
    args = std::move(rest);
    return options;
}

// The report of `files`: process_file's for one file read without rates, else the statements'.
result_bundle load_files(const std::vector<std::string>& files, const load_options& options) {
    if (files.size() == 1 && !set_options.any()) return vantoro::process_file(files[0], options);
    std::vector<vantoro::statement_request> requests;
    std::optional<vantoro::exchange_rates> rates = set_options.rates;
    if (set_options.work_set_in) {
        std::vector<std::string> notes;
        vantoro::work_set saved = vantoro::open_work_set(*set_options.work_set_in, notes);
        for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
        requests = std::move(saved.statements);
        if (!rates) rates = saved.rates;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        vantoro::statement_request request;
        request.path = files[i];
        request.options = options;
        request.options.threads = 0;
        requests.push_back(std::move(request));
    }
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (std::find(set_options.keep.begin(), set_options.keep.end(), i) != set_options.keep.end())
            requests[i].keep_overlapping = true;
    if (requests.empty()) throw bad_arguments{"no statement to load"};
    if (set_options.work_set_out) {
        vantoro::work_set out;
        out.statements = requests;
        out.rates = rates;
        for (const auto& r : requests) {
            const vantoro::file_fingerprint print = vantoro::fingerprint_file(r.path);
            out.saved_prints.emplace_back(print.size, print.hash);
        }
        vantoro::save_work_set(out, *set_options.work_set_out);
    }
    vantoro::statement_set_options set;
    set.rates = rates;
    set.threads = options.threads;
    return vantoro::process_statements(requests, set);
}

// Collects JSON text and hands it to stdout in large pieces, so a million-row dump neither holds
// the whole document nor writes a byte at a time.
class json_out {
public:
    ~json_out() { flush(); }
    void raw(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= (1u << 20)) flush();
    }
    void flush() {
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
        buffer_.clear();
    }

    // A JSON string: quote, backslash and control characters escaped, valid UTF-8 passed
    // through, each byte that is not valid UTF-8 written as U+FFFD so the document stays valid.
    void string(std::string_view text) {
        buffer_ += '"';
        std::size_t pos = 0;
        while (pos < text.size()) {
            const unsigned char byte = static_cast<unsigned char>(text[pos]);
            if (byte >= 0x80) {
                const std::size_t start = pos;
                if (vantoro::decode_utf8(text, pos) == 0xFFFD &&
                    text.substr(start, pos - start) != "\xEF\xBF\xBD")
                    buffer_ += "\\ufffd";
                else
                    buffer_.append(text.substr(start, pos - start));
                continue;
            }
            ++pos;
            switch (byte) {
                case '"': buffer_ += "\\\""; break;
                case '\\': buffer_ += "\\\\"; break;
                case '\b': buffer_ += "\\b"; break;
                case '\f': buffer_ += "\\f"; break;
                case '\n': buffer_ += "\\n"; break;
                case '\r': buffer_ += "\\r"; break;
                case '\t': buffer_ += "\\t"; break;
                default:
                    if (byte < 0x20) {
                        char escaped[8];
                        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                        buffer_ += escaped;
                    } else {
                        buffer_ += static_cast<char>(byte);
                    }
            }
        }
        buffer_ += '"';
        if (buffer_.size() >= (1u << 20)) flush();
    }

    // A finite number with the shortest digits that read back as the same double; an infinite
    // one as the string "inf" or "-inf". NaN is how a number column holds a missing cell, so it
    // is written as null.
    void number(double value) {
        if (std::isnan(value)) return raw("null");
        if (std::isinf(value)) return raw(value > 0 ? "\"inf\"" : "\"-inf\"");
        char digits[32];
        auto result = std::to_chars(digits, digits + sizeof digits, value);
        raw(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
    }

    void integer(std::int64_t value) {
        char digits[24];
        auto result = std::to_chars(digits, digits + sizeof digits, value);
        raw(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
    }

private:
    std::string buffer_;
};

// {"columns": [...], "rows": [[...], ...]} in table order; a missing cell is null.
void write_table(json_out& out, const report_table& table) {
    out.raw("{\"columns\": [");
    for (std::size_t c = 0; c < table.column_count(); ++c) {
        if (c > 0) out.raw(", ");
        out.string(table.names[c]);
    }
    out.raw("], \"rows\": [");
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        out.raw(row > 0 ? ",\n  [" : "\n  [");
        for (std::size_t c = 0; c < table.column_count(); ++c) {
            if (c > 0) out.raw(", ");
            const column& col = table.columns[c];
            if (col.is_number())
                out.number(col.number(row));
            else if (col.is_missing(row))
                out.raw("null");
            else
                out.string(col.text(row));
        }
        out.raw("]");
    }
    out.raw(table.row_count() > 0 ? "\n]}" : "]}");
}

int write_xlsx(const std::vector<std::string>& files, const std::string& out, const load_options& options) {
#ifdef VANTORO_HAVE_EXPORT
    vantoro::prepare_export_signals();
    const result_bundle bundle = load_files(files, options);
    try {
        const vantoro::export_outcome outcome = vantoro::write_workbook(bundle, out);
        for (const std::string& line : outcome.shortened_cells) std::fprintf(stderr, "Shortened: %s\n", line.c_str());
    } catch (const vantoro::export_error& e) {
        std::fprintf(stderr, "Export to %s failed: %s\n", out.c_str(), e.what());
        return 1;
    }
    return 0;
#else
    (void)files;
    (void)out;
    (void)options;
    std::fprintf(stderr, "report_dump was built without the workbook export\n");
    return 1;
#endif
}

const char* file_kind_name(vantoro::report_source::file_kind kind) {
    switch (kind) {
        case vantoro::report_source::file_kind::xlsx: return "xlsx";
        case vantoro::report_source::file_kind::ods: return "ods";
        case vantoro::report_source::file_kind::xls: return "xls";
        case vantoro::report_source::file_kind::text: break;
    }
    return "text";
}

// "source": how the report was read.
void write_source(json_out& out, const result_bundle& bundle) {
    const vantoro::report_source& source = bundle.source;
    out.raw("{\"encoding\": ");
    out.string(vantoro::encoding_name(source.encoding));
    out.raw(", \"delimiter\": ");
    std::string delimiter;
    vantoro::append_utf8(delimiter, bundle.delimiter);
    out.string(delimiter);
    out.raw(", \"stray_bytes\": ");
    out.integer(static_cast<std::int64_t>(source.stray_bytes));
    out.raw(", \"stray_byte_lines\": [");
    for (std::size_t i = 0; i < source.stray_byte_lines.size(); ++i) {
        if (i > 0) out.raw(", ");
        out.integer(static_cast<std::int64_t>(source.stray_byte_lines[i]));
    }
    out.raw("]");
    out.raw(", \"header_line\": ");
    out.integer(static_cast<std::int64_t>(source.header_line));
    out.raw(", \"columns\": {");
    for (std::size_t i = 0; i < source.columns.size(); ++i) {
        if (i > 0) out.raw(", ");
        out.string(source.columns[i].first);
        out.raw(": ");
        if (source.columns[i].second)
            out.string(*source.columns[i].second);
        else
            out.raw("null");
    }
    out.raw("}, \"total_line\": ");
    if (source.total_line)
        out.integer(static_cast<std::int64_t>(*source.total_line));
    else
        out.raw("null");
    out.raw(", \"last_row_equals_sum_above\": ");
    if (source.last_row_equals_sum_above)
        out.integer(static_cast<std::int64_t>(*source.last_row_equals_sum_above));
    else
        out.raw("null");
    out.raw(", \"kind\": ");
    out.string(file_kind_name(source.kind));
    out.raw(", \"sheets\": [");
    for (std::size_t i = 0; i < source.sheets.size(); ++i) {
        if (i > 0) out.raw(", ");
        out.string(source.sheets[i]);
    }
    out.raw("], \"sheet\": ");
    if (source.sheet < source.sheets.size())
        out.string(source.sheets[source.sheet]);
    else
        out.raw("null");
    out.raw("}");
}

// "statements": one entry per file given, in order.
void write_statements(json_out& out, const result_bundle& bundle) {
    using state = vantoro::statement_info::state;
    out.raw("[");
    for (std::size_t i = 0; i < bundle.statements.size(); ++i) {
        const vantoro::statement_info& s = bundle.statements[i];
        out.raw(i > 0 ? ",\n  {\"file\": " : "\n  {\"file\": ");
        out.string(s.file_name);
        out.raw(", \"status\": ");
        out.string(s.status == state::loaded        ? "loaded"
                   : s.status == state::same_bytes  ? "same_bytes"
                   : s.status == state::overlapping ? "overlapping"
                                                    : "failed");
        if (s.status != state::failed && s.status != state::same_bytes) {
            out.raw(", \"source\": ");
            result_bundle one;
            one.source = s.source;
            one.delimiter = s.delimiter;
            write_source(out, one);
        }
        out.raw(", \"rows\": ");
        out.integer(static_cast<std::int64_t>(s.rows));
        out.raw(", \"dropped_rows\": ");
        out.integer(s.dropped_rows);
        out.raw(", \"periods\": ");
        if (s.first_period) {
            out.raw("[");
            out.string(*s.first_period);
            out.raw(", ");
            out.string(*s.last_period);
            out.raw("]");
        } else {
            out.raw("null");
        }
        out.raw(", \"currency\": ");
        if (s.currencies.empty()) {
            out.raw("null");
        } else if (s.currencies.size() == 1) {
            out.string(s.currencies.front());
        } else {
            out.raw("[");
            for (std::size_t c = 0; c < s.currencies.size(); ++c) {
                if (c > 0) out.raw(", ");
                out.string(s.currencies[c]);
            }
            out.raw("]");
        }
        out.raw(", \"units\": ");
        out.number(s.units);
        out.raw(", \"royalty\": ");
        out.number(s.royalty);
        out.raw(", \"duplicate_of\": ");
        if (s.duplicate_of && s.status != state::loaded)
            out.string(bundle.statements[*s.duplicate_of].file_name);
        else
            out.raw("null");
        out.raw(", \"error\": ");
        if (s.status == state::failed)
            out.string(s.error);
        else
            out.raw("null");
        out.raw("}");
    }
    out.raw("]");
}

// "currencies": every currency named, the one converted to, and those without a rate.
void write_currencies(json_out& out, const vantoro::currency_summary& c) {
    const auto list = [&](const std::vector<std::string>& items) {
        out.raw("[");
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out.raw(", ");
            out.string(items[i]);
        }
        out.raw("]");
    };
    out.raw("{\"found\": ");
    list(c.found);
    out.raw(", \"converted_to\": ");
    if (c.converted_to)
        out.string(*c.converted_to);
    else
        out.raw("null");
    out.raw(", \"missing_rates\": ");
    list(c.missing_rates);
    out.raw(", \"mixed_unconverted\": ");
    out.raw(c.mixed_unconverted() ? "true" : "false");
    out.raw("}");
}

// "insights": the periods in chart order and the data checks with their first file lines.
void write_insights(json_out& out, const vantoro::report_insights& insights) {
    out.raw("{\"periods\": [");
    for (std::size_t i = 0; i < insights.periods.size(); ++i) {
        const vantoro::period_point& p = insights.periods[i];
        out.raw(i > 0 ? ",\n  {\"period\": " : "\n  {\"period\": ");
        out.string(p.period);
        out.raw(", \"units\": ");
        out.number(p.units);
        out.raw(", \"royalty\": ");
        out.number(p.royalty);
        out.raw(", \"rate\": ");
        out.number(p.rate);
        out.raw("}");
    }
    out.raw("],\n\"checks\": [");
    for (std::size_t i = 0; i < insights.checks.size(); ++i) {
        const vantoro::data_check& c = insights.checks[i];
        out.raw(i > 0 ? ",\n  {\"kind\": " : "\n  {\"kind\": ");
        out.string(c.kind);
        out.raw(", \"count\": ");
        out.integer(static_cast<std::int64_t>(c.count));
        out.raw(", \"lines\": [");
        for (std::size_t j = 0; j < c.lines.size(); ++j) {
            if (j > 0) out.raw(", ");
            out.integer(c.lines[j]);
        }
        out.raw("]}");
    }
    out.raw("]}");
}

int dump_bundle(std::vector<std::string> args) {
    const load_options options = take_reading_options(args);
    if (args.size() >= 3 && args[args.size() - 2] == "--xlsx")
        return write_xlsx(std::vector<std::string>(args.begin(), args.end() - 2), args.back(), options);
    if (args.empty() && !set_options.work_set_in) return -1;
    const result_bundle bundle = load_files(args, options);
    json_out out;
    out.raw("{\"ok\": true, \"dropped_rows\": ");
    out.integer(bundle.dropped_rows);
    out.raw(",\n\"source\": ");
    write_source(out, bundle);
    if (!bundle.statements.empty()) {
        out.raw(",\n\"statements\": ");
        write_statements(out, bundle);
        out.raw(",\n\"currencies\": ");
        write_currencies(out, bundle.currencies);
    }
    out.raw(",\n\"insights\": ");
    write_insights(out, bundle.insights);
    const std::pair<const char*, const report_table*> tables[] = {
        {"df_cleaned", &bundle.df_cleaned},
        {"store_summary", &bundle.store_summary},
        {"detail_ext", &bundle.detail_ext},
        {"region", &bundle.region},
    };
    for (const auto& [name, table] : tables) {
        out.raw(",\n\"");
        out.raw(name);
        out.raw("\": ");
        write_table(out, *table);
    }
    out.raw("}\n");
    return 0;
}

int count_rows(std::vector<std::string> args) {
    const load_options options = take_reading_options(args);
    if (args.empty() && !set_options.work_set_in) return -1;
    const result_bundle bundle = load_files(args, options);
    json_out out;
    out.raw("{\"df_cleaned\": ");
    out.integer(static_cast<std::int64_t>(bundle.df_cleaned.row_count()));
    out.raw(", \"store_summary\": ");
    out.integer(static_cast<std::int64_t>(bundle.store_summary.row_count()));
    out.raw(", \"detail_ext\": ");
    out.integer(static_cast<std::int64_t>(bundle.detail_ext.row_count()));
    out.raw(", \"region\": ");
    out.integer(static_cast<std::int64_t>(bundle.region.row_count()));
    out.raw(", \"dropped_rows\": ");
    out.integer(bundle.dropped_rows);
    out.raw("}\n");
    return 0;
}

// One line per file; a file that cannot be read is reported on stderr and fails the run, but
// the other files are still examined.
int print_delimiters(std::vector<std::string> args) {
    if (args.empty()) return -1;
    int status = 0;
    for (const auto& path : args) {
        try {
            std::string delimiter;
            vantoro::append_utf8(delimiter, vantoro::detect_delimiter(path));
            json_out out;
            out.string(delimiter);
            out.raw("\n");
        } catch (const std::exception& e) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", e.what());
            status = 1;
        }
    }
    return status;
}

struct command {
    std::string_view option;  // empty for the command without an option
    int (*run)(std::vector<std::string> args);  // -1 means the arguments do not fit
    std::string_view usage;
};

const command commands[] = {
    {"--delimiter", print_delimiters, "report_dump --delimiter FILE..."},
    {"--count", count_rows, "report_dump --count [READING] FILE..."},
    {"", dump_bundle, "report_dump [READING] FILE... [--xlsx OUT]"},
};

int usage() {
    std::fprintf(stderr, "usage:\n");
    for (const auto& c : commands) std::fprintf(stderr, "  %.*s\n", int(c.usage.size()), c.usage.data());
    std::fprintf(stderr, "READING: [--split-at X] [--encoding NAME] [--header-line N] [--sheet NAME|N] [--columns auto|\"NAME=HEADER,...\"] [--threads N]\n"
                         "       several files: [--rates \"CODE=RATE,...\" --currency CODE] [--keep N] [--work-set FILE]\n"
                         "                      [--save-work-set OUT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const command* chosen = &commands[std::size(commands) - 1];
    if (!args.empty() && (args[0] == "--delimiter" || args[0] == "--count")) {
        chosen = nullptr;
        for (const auto& c : commands)
            if (!c.option.empty() && c.option == args[0]) chosen = &c;
        if (!chosen) return usage();
        args.erase(args.begin());
    }
    try {
        const int status = chosen->run(args);
        return status < 0 ? usage() : status;
    } catch (const bad_arguments& e) {
        std::fprintf(stderr, "report_dump: %s\n", e.why.c_str());
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
