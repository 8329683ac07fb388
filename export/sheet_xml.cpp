// Worksheet cell and row XML. Numbers go through std::to_chars, which gives the shortest text
// that reads back as the same double in any locale; the workbook library's 16 significant
// digits turned about one number in forty into a neighbouring double.
#include "export/sheet_xml.h"

#include <array>
#include <charconv>
#include <cstring>

namespace vantoro {

namespace {

// What each byte of a cell text needs: 0 nothing, 1 an entity, 2 an _xHHHH_ escape.
constexpr std::array<unsigned char, 256> byte_needs = [] {
    std::array<unsigned char, 256> needs{};
    for (int b = 0x00; b < 0x20; ++b) needs[static_cast<std::size_t>(b)] = 2;
    needs['\t'] = 0;
    needs['\n'] = 0;
    needs['&'] = 1;
    needs['<'] = 1;
    needs['>'] = 1;
    return needs;
}();

std::size_t first_needing_escape(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (byte_needs[static_cast<unsigned char>(text[i])]) return i;
    return text.size();
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void append_unsigned(std::string& out, std::uint32_t n) {
    char digits[10];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

}  // namespace

void append_number(std::string& out, double value) {
    char digits[max_number_chars + 8];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

std::string column_letters(std::uint32_t col) {
    char letters[4];
    std::size_t n = 0;
    std::uint32_t c = col + 1;
    while (c > 0) {
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
        c = (c - 1) / 26;
    }
    std::string text;
    while (n > 0) text.push_back(letters[--n]);
    return text;
}

void append_cell_reference(std::string& out, std::uint32_t row, std::uint32_t col) {
    if (col < 26) {
        out.push_back(static_cast<char>('A' + col));
    } else {
        out.append(column_letters(col));
    }
    append_unsigned(out, row + 1);
}

void append_row_start(std::string& out, std::uint32_t row) {
    out.append("<row r=\"");
    append_unsigned(out, row + 1);
    out.append("\">");
}

void append_number_cell(std::string& out, std::uint32_t row, std::uint32_t col, double value) {
    out.append("<c r=\"");
    append_cell_reference(out, row, col);
    out.append("\"><v>");
    append_number(out, value);
    out.append("</v></c>");
}

void append_text_cell(std::string& out, std::uint32_t row, std::uint32_t col, std::string_view text) {
    out.append("<c r=\"");
    append_cell_reference(out, row, col);
    out.append("\" t=\"inlineStr\"><is>");
    // Escaped control characters are no blanks, so only a blank that stays one counts here.
    const bool preserve = !text.empty() && (is_blank(text.front()) || is_blank(text.back()));
    out.append(preserve ? "<t xml:space=\"preserve\">" : "<t>");
    std::size_t pos = first_needing_escape(text);
    out.append(text.substr(0, pos));
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        switch (byte_needs[static_cast<unsigned char>(c)]) {
            case 0:
                out.push_back(c);
                break;
            case 1:
                out.append(c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;");
                break;
            default: {
                static constexpr char hex[] = "0123456789ABCDEF";
                const auto b = static_cast<unsigned char>(c);
                const char escape[] = {'_', 'x', '0', '0', hex[b >> 4], hex[b & 15], '_'};
                out.append(escape, sizeof escape);
            }
        }
    }
    out.append("</t></is></c>");
}

}  // namespace vantoro
