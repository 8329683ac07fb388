// The XML of worksheet cells and rows, written here instead of by the workbook library so that
// every number reads back as exactly the double it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantoro {

// The longest text append_number() writes: "-2.2250738585072014e-308".
inline constexpr std::size_t max_number_chars = 24;

// Appends the shortest decimal text that a reader parsing it as a double gets `value` back from,
// bit for bit (std::to_chars): 0.1 + 0.2 is "0.30000000000000004", 1e20 "1e+20", -0.0 "-0".
// `value` must be finite. Independent of the locale.
void append_number(std::string& out, double value);

// Appends the reference of the cell at 0-based `row` and `col`, "A1" for (0, 0).
void append_cell_reference(std::string& out, std::uint32_t row, std::uint32_t col);

// The column's letters alone, "A" for 0, "AA" for 26.
std::string column_letters(std::uint32_t col);

// Appends `<row r="N">` for the 0-based `row`, and `</row>`.
void append_row_start(std::string& out, std::uint32_t row);
inline void append_row_end(std::string& out) { out.append("</row>"); }

// Appends a number cell: <c r="B2"><v>0.5</v></c>.
void append_number_cell(std::string& out, std::uint32_t row, std::uint32_t col, double value);

// Appends a text cell as an inline string: <c r="A2" t="inlineStr"><is><t>...</t></is></c>.
// `text` is a cell text made by make_cell_text (export/cell_text.h): valid UTF-8 whose literal
// _xHHHH_ sequences are escaped already. Here "&", "<" and ">" become entities and the control
// characters that XML 1.0 cannot carry (U+0000..U+0008, U+000B..U+001F) become _xHHHH_; a text
// that then starts or ends with a blank keeps it through xml:space="preserve".
void append_text_cell(std::string& out, std::uint32_t row, std::uint32_t col, std::string_view text);

}  // namespace vantoro
