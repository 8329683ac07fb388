// The list notation of dropped paths, parsed by a small hand-written scanner (no Tcl here).
#include "ui/logic/drop_path.h"

namespace vantoro {

namespace {

bool is_list_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Appends the character that the backslash sequence at text[i] (text[i] == '\\') stands for and
// returns the index after it.
std::size_t unescape(std::string_view text, std::size_t i, std::string& out) {
    if (i + 1 >= text.size()) {
        out += '\\';  // a trailing lone backslash stands for itself
        return i + 1;
    }
    char c = text[i + 1];
    switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        default: out += c; break;
    }
    return i + 2;
}

}  // namespace

std::optional<std::vector<std::string>> split_drop_list(std::string_view text) {
    std::vector<std::string> items;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && is_list_space(text[i])) ++i;
        if (i >= text.size()) return items;
        std::string item;
        if (text[i] == '{') {
            int depth = 1;
            std::size_t j = i + 1;
            for (; j < text.size(); ++j) {
                if (text[j] == '\\' && j + 1 < text.size()) {
                    ++j;  // an escaped brace does not count; the text stays verbatim
                } else if (text[j] == '{') {
                    ++depth;
                } else if (text[j] == '}' && --depth == 0) {
                    break;
                }
            }
            if (j >= text.size()) return std::nullopt;
            item.assign(text.substr(i + 1, j - i - 1));
            i = j + 1;
        } else if (text[i] == '"') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '"') {
                if (text[j] == '\\')
                    j = unescape(text, j, item);
                else
                    item += text[j++];
            }
            if (j >= text.size()) return std::nullopt;
            i = j + 1;
        } else {
            while (i < text.size() && !is_list_space(text[i])) {
                if (text[i] == '\\')
                    i = unescape(text, i, item);
                else
                    item += text[i++];
            }
        }
        if (i < text.size() && !is_list_space(text[i])) return std::nullopt;
        items.push_back(std::move(item));
    }
}

std::string join_drop_list(const std::vector<std::string>& paths) {
    std::string out;
    for (const auto& path : paths) {
        if (!out.empty()) out += ' ';
        if (path.empty()) {
            out += "{}";
            continue;
        }
        bool plain = true;
        bool braceable = true;
        for (char c : path) {
            if (c == '{' || c == '}' || c == '\\') braceable = false;
            if (is_list_space(c) || c == '{' || c == '}' || c == '\\' || c == '"') plain = false;
        }
        if (plain) {
            out += path;
        } else if (braceable) {
            out += '{' + path + '}';
        } else {
            for (char c : path) {
                switch (c) {
                    case '\n': out += "\\n"; break;
                    case '\t': out += "\\t"; break;
                    case '\r': out += "\\r"; break;
                    case '\f': out += "\\f"; break;
                    case '\v': out += "\\v"; break;
                    case ' ': case '{': case '}': case '\\': case '"': out += '\\'; out += c; break;
                    default: out += c; break;
                }
            }
        }
    }
    return out;
}

std::string first_dropped_path(std::string_view text) {
    if (auto items = split_drop_list(text); items && !items->empty()) return items->front();
    std::size_t begin = text.find_first_not_of("{}");
    if (begin == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of("{}");
    return std::string(text.substr(begin, end - begin + 1));
}

namespace {

// Whether `path` ends with `suffix` (lower-case ASCII) in any letter case. Only ASCII letters
// lower-case to ASCII letters, so an ASCII comparison is the full one.
bool ends_with_any_case(std::string_view path, std::string_view suffix) {
    if (path.size() < suffix.size()) return false;
    std::string_view tail = path.substr(path.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

bool is_csv_path(std::string_view path) { return ends_with_any_case(path, ".csv"); }

bool is_workbook_path(std::string_view path) {
    for (std::string_view suffix : {".xlsx", ".xlsm", ".ods", ".xls"})
        if (ends_with_any_case(path, suffix)) return true;
    return false;
}

bool is_droppable_path(std::string_view path) { return is_csv_path(path) || is_workbook_path(path); }

bool is_statement_file_name(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    // Not hidden, so the name is more than its ending.
    for (std::string_view suffix : {".csv", ".tsv", ".txt"})
        if (ends_with_any_case(name, suffix)) return true;
    return is_workbook_path(name);
}

}  // namespace vantoro
