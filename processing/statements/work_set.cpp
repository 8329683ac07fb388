#include "processing/statements/work_set.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "processing/statements/same_bytes.h"
#include "processing/unicode_text.h"

namespace vantoro {

namespace {

constexpr std::string_view first_line = "Vantoro work set 1";

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\\': out += "\\\\"; break;
            case '|': out += "\\|"; break;
            default: out += c;
        }
    }
    return out;
}

// Undoes escaped(); splits at unescaped '|' when `parts` is given.
std::string unescaped(std::string_view text, std::vector<std::string>* parts = nullptr) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '|' && parts) {
            parts->push_back(std::move(out));
            out.clear();
            continue;
        }
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    if (parts) parts->push_back(std::move(out));
    return out;
}

std::string number_text(double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

[[noreturn]] void fail_line(std::size_t line, const std::string& why) {
    throw processing_error("This work set cannot be read: line " + std::to_string(line) + " " + why + ".");
}

template <typename number>
number read_number(std::string_view text, std::size_t line) {
    number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) fail_line(line, "does not hold a number where one belongs");
    return value;
}

bool file_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

std::string work_set_text(const work_set& set) {
    std::string out(first_line);
    out += "\n";
    if (set.rates) {
        out += "rates " + escaped(set.rates->target) + "\n";
        for (const auto& [code, rate] : set.rates->rates) out += "rate " + escaped(code) + " " + number_text(rate) + "\n";
    }
    for (std::size_t i = 0; i < set.statements.size(); ++i) {
        const statement_request& s = set.statements[i];
        out += "statement " + escaped(s.path) + "\n";
        if (i < set.saved_prints.size() && set.saved_prints[i].second != 0) {
            out += "size " + std::to_string(set.saved_prints[i].first) + "\n";
            out += "fingerprint " + std::to_string(set.saved_prints[i].second) + "\n";
        }
        const load_options& o = s.options;
        if (o.delimiter) out += "delimiter U+" + [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(*o.delimiter));
            return std::string(hex);
        }() + "\n";
        if (o.encoding) out += "encoding " + std::string(encoding_name(*o.encoding)) + "\n";
        if (o.header_line) out += "header-line " + std::to_string(*o.header_line) + "\n";
        if (o.propose_columns) out += "columns auto\n";
        if (o.columns) {
            for (const auto& [name, header] : o.columns->picks)
                out += "column " + escaped(name) + "=" + (header ? "+" + escaped(*header) : std::string("-")) + "\n";
            if (o.columns->for_headers) {
                out += "for-headers ";
                for (std::size_t h = 0; h < o.columns->for_headers->size(); ++h) {
                    if (h) out += "|";
                    out += escaped((*o.columns->for_headers)[h]);
                }
                out += "\n";
            }
        }
        if (s.keep_overlapping) out += "keep\n";
    }
    return out;
}

work_set parse_work_set(const std::string& text) {
    work_set set;
    std::istringstream in(text);
    std::string line;
    std::size_t number = 0;
    if (!std::getline(in, line) || (++number, std::string_view(line).substr(0, first_line.size()) != first_line))
        throw processing_error("This file is not a Vantoro work set (its first line is not \"Vantoro work set 1\").");
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trim(line).empty()) continue;
        const std::size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        statement_request* current = set.statements.empty() ? nullptr : &set.statements.back();
        const auto need_statement = [&] {
            if (!current) fail_line(number, "names a setting before any statement");
            return current;
        };
        if (key == "rates") {
            set.rates = exchange_rates{unescaped(value), {}};
        } else if (key == "rate") {
            if (!set.rates) fail_line(number, "gives a rate before the currency they convert to");
            const std::size_t space = value.rfind(' ');
            if (space == std::string::npos) fail_line(number, "does not hold a currency and its rate");
            const double rate = read_number<double>(value.substr(space + 1), number);
            if (!std::isfinite(rate) || rate <= 0) fail_line(number, "gives a rate that is not a positive number");
            set.rates->rates.emplace_back(unescaped(value.substr(0, space)), rate);
        } else if (key == "statement") {
            statement_request request;
            request.path = unescaped(value);
            set.statements.push_back(std::move(request));
            set.saved_prints.emplace_back(0, 0);
        } else if (key == "size") {
            need_statement();
            set.saved_prints.back().first = read_number<std::uint64_t>(value, number);
        } else if (key == "fingerprint") {
            need_statement();
            set.saved_prints.back().second = read_number<std::uint64_t>(value, number);
        } else if (key == "delimiter") {
            need_statement();
            if (value.size() < 3 || value.compare(0, 2, "U+") != 0) fail_line(number, "does not give a delimiter as U+XXXX");
            std::uint32_t code = 0;
            const auto [end, error] = std::from_chars(value.data() + 2, value.data() + value.size(), code, 16);
            if (error != std::errc() || end != value.data() + value.size()) fail_line(number, "does not give a delimiter as U+XXXX");
            current->options.delimiter = static_cast<char32_t>(code);
        } else if (key == "encoding") {
            need_statement();
            current->options.encoding = encoding_named(value);
            if (!current->options.encoding) fail_line(number, "names an encoding Vantoro does not know");
        } else if (key == "header-line") {
            need_statement();
            current->options.header_line = read_number<std::size_t>(value, number);
        } else if (key == "columns" && value == "auto") {
            need_statement();
            current->options.propose_columns = true;
        } else if (key == "column") {
            need_statement();
            const std::size_t equals = value.find('=');
            if (equals == std::string::npos) fail_line(number, "does not hold NAME=HEADER");
            if (!current->options.columns) current->options.columns = column_choice{};
            const std::string rest = value.substr(equals + 1);
            std::optional<std::string> header;
            if (!rest.empty() && rest[0] == '+') header = unescaped(std::string_view(rest).substr(1));
            else if (rest != "-") fail_line(number, "does not hold NAME=+HEADER or NAME=-");
            current->options.columns->picks.emplace_back(unescaped(value.substr(0, equals)), header);
        } else if (key == "for-headers") {
            need_statement();
            if (!current->options.columns) current->options.columns = column_choice{};
            std::vector<std::string> headers;
            unescaped(value, &headers);
            current->options.columns->for_headers = std::move(headers);
        } else if (key == "keep") {
            need_statement()->keep_overlapping = true;
        } else {
            fail_line(number, "holds a setting Vantoro does not know (\"" + key + "\")");
        }
    }
    return set;
}

void save_work_set(const work_set& set, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string text = work_set_text(set);
    out << text;
    out.close();
    if (!out) throw processing_error("The work set could not be written to '" + path + "': " + std::strerror(errno) + ".");
}

work_set open_work_set(const std::string& path, std::vector<std::string>& notes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw processing_error("The work set '" + path + "' cannot be opened: " + std::strerror(errno) + ".");
    std::ostringstream text;
    text << in.rdbuf();
    work_set set = parse_work_set(text.str());
    const std::string here = folder_of(path);
    for (std::size_t i = 0; i < set.statements.size(); ++i) {
        statement_request& s = set.statements[i];
        const std::string name = file_name_of(s.path);
        if (!file_exists(s.path)) {
            const std::string beside = here + "/" + name;
            if (file_exists(beside)) {
                notes.push_back(name + " moved: it is read from " + beside + ".");
                s.path = beside;
            } else {
                notes.push_back(name + " is no longer at " + s.path + ".");
                continue;
            }
        }
        const auto& [size, print] = set.saved_prints[i];
        if (print != 0) {
            const file_fingerprint now = fingerprint_file(s.path);
            if (now.size != size || now.hash != print) notes.push_back(name + " changed since the work set was saved.");
        }
    }
    return set;
}

}  // namespace vantoro
