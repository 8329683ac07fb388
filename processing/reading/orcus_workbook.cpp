#include "processing/reading/orcus_workbook.h"

#include <algorithm>
#include <bit>
#include <filesystem>
#include <system_error>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <orcus/measurement.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include "processing/reading/ods_cell_styles.h"
#include "processing/reading/record_splitter.h"
#include "processing/reading/workbook_file.h"
#include "processing/report_table.h"

// liborcus reads every number of a workbook (ODS office:value attributes) with
// orcus::to_double, which does not round correctly: of 200,000 royalties written with the up to 17
// digits spreadsheet programs write, liborcus 0.17 read 16.5% as a neighbouring double (and 1E+21
// as 1000000000000000131072). liborcus calls the function through its procedure linkage table,
// so this definition, linked into the program, takes its place: each number reads as the nearest
// double (std::from_chars), the same double the CSV reader gets from the same text.
namespace orcus {

double to_double(std::string_view s, const char** p_parse_ended) {
    const char* begin = s.data();
    const char* const end = begin + s.size();
    const char* p = begin;
    if (p != end && *p == '+') ++p;  // from_chars takes no plus sign
    double value = std::numeric_limits<double>::quiet_NaN();
    auto [parsed, error] = std::from_chars(p, end, value);
    if (error == std::errc::result_out_of_range) {
        // Beyond the doubles (or below the normal ones): strtod gives infinity or the subnormal.
        const std::string text(p, parsed);
        value = std::strtod(text.c_str(), nullptr);
    } else if (error != std::errc()) {
        parsed = begin;
    }
    if (p_parse_ended != nullptr) *p_parse_ended = parsed;
    return value;
}

}  // namespace orcus

namespace vantoro {

namespace {

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

// The largest sheet the formats allow: 1,048,576 rows by 16,384 columns.
constexpr ss::row_t sheet_rows = 1 << 20;
constexpr ss::col_t sheet_columns = 1 << 14;

// A stop request is looked at once in this many cells.
constexpr std::size_t cells_per_check = std::size_t{1} << 16;

bool in_sheet(ss::row_t row, ss::col_t column) {
    return row >= 0 && row < sheet_rows && column >= 0 && column < sheet_columns;
}

class grid_sheet;

// A formula's saved result becomes the cell's value; a formula without one is noted so that the
// load can say where it is.
class grid_formula : public iface::import_formula {
public:
    explicit grid_formula(grid_sheet& sheet) : sheet_(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override {
        row_ = row;
        column_ = col;
        has_result_ = false;
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(std::size_t) override {}
    void set_result_string(std::string_view value) override;
    void set_result_value(double value) override;
    void set_result_bool(bool value) override;
    void set_result_empty() override { has_result_ = true; }
    void commit() override;

private:
    grid_sheet& sheet_;
    ss::row_t row_ = -1;
    ss::col_t column_ = -1;
    bool has_result_ = false;
};

// The cells of an array formula's range, each with its saved result.
class grid_array_formula : public iface::import_array_formula {
public:
    explicit grid_array_formula(grid_sheet& sheet) : sheet_(sheet) {}
    void set_range(const ss::range_t& range) override { range_ = range; }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_result_string(ss::row_t row, ss::col_t col, std::string_view value) override;
    void set_result_value(ss::row_t row, ss::col_t col, double value) override;
    void set_result_bool(ss::row_t row, ss::col_t col, bool value) override;
    void set_result_empty(ss::row_t, ss::col_t) override {}
    void commit() override {}

private:
    grid_sheet& sheet_;
    ss::range_t range_{};
};

class grid_sheet : public iface::import_sheet {
public:
    grid_sheet(workbook_grid& workbook, std::size_t index, std::size_t cells_hint, std::uint64_t file_size,
               work_progress* progress)
        : workbook_(workbook), index_(index), cells_hint_(cells_hint), file_size_(file_size), progress_(progress),
          formula_(*this),
          array_formula_(*this) {}

    sheet_grid& grid() { return workbook_.sheets[index_]; }

    void add(ss::row_t row, ss::col_t column, grid_cell::kind type, std::uint64_t payload) {
        if (!in_sheet(row, column)) return;
        if (++cells_ % cells_per_check == 0) {
            check_cancelled(progress_);
            // A large sheet takes its room at once rather than doubling it again and again,
            // which would hold the old and the new cells at once beside liborcus' inflated sheet.
            sheet_grid& sheet = grid();
            if (cells_ == cells_per_check && sheet.cells.capacity() < cells_hint_) sheet.cells.reserve(cells_hint_);
            // The "Reading" stage counts bytes of the file: the share of the cells expected.
            if (progress_ != nullptr && cells_hint_ > 0)
                set_done(progress_, std::min<std::uint64_t>(file_size_ - file_size_ / 16,
                                                            file_size_ * cells_ / cells_hint_));
        }
        grid().add(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column), type, payload);
        if (pending_format_ && pending_format_->row == row && pending_format_->column == column &&
            type == grid_cell::kind::date_time) {
            sheet_grid& sheet = grid();
            sheet.formats.emplace_back(static_cast<std::uint32_t>(sheet.cells.size() - 1),
                                       static_cast<std::uint32_t>(pending_format_->xf));
        }
        pending_format_.reset();
    }
    void add_text(ss::row_t row, ss::col_t column, std::string_view text) {
        if (text.empty() || !in_sheet(row, column)) return;
        workbook_.texts.emplace_back(text);
        add(row, column, grid_cell::kind::text, workbook_.texts.size() - 1);
    }

    iface::import_formula* get_formula() override { return &formula_; }
    iface::import_array_formula* get_array_formula() override { return &array_formula_; }

    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { add_text(row, col, s); }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override {
        // The shared strings may come after the sheets: the index is kept, its text looked up
        // when the sheet is written out.
        add(row, col, grid_cell::kind::shared_text, sindex);
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        add(row, col, grid_cell::kind::number, std::bit_cast<std::uint64_t>(value));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override {
        add(row, col, grid_cell::kind::boolean, value ? 1 : 0);
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        add(row, col, grid_cell::kind::date_time,
            packed_date_time(year, month, day, hour, minute, static_cast<int>(second)));
    }
    // A cell's format comes just before its value, as the index of its cell style; it is kept
    // until the value comes. Only a date's counts (whether it shows a day or only the month): a
    // number keeps its value as written, whatever the words of its format.
    void set_format(ss::row_t row, ss::col_t col, std::size_t xf_index) override {
        pending_format_.reset();
        if (xf_index != 0) pending_format_ = pending_format{row, col, xf_index};
    }
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, std::size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    ss::range_size_t get_sheet_size() const override { return {sheet_rows, sheet_columns}; }

    void note_formula_without_result(ss::row_t row, ss::col_t col) {
        sheet_grid& sheet = grid();
        if (!sheet.formula_without_result && in_sheet(row, col))
            sheet.formula_without_result = {static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col)};
    }

private:
    workbook_grid& workbook_;
    std::size_t index_;
    std::size_t cells_hint_;
    std::uint64_t file_size_;
    work_progress* progress_;
    std::size_t cells_ = 0;
    struct pending_format {
        ss::row_t row;
        ss::col_t column;
        std::size_t xf;
    };
    std::optional<pending_format> pending_format_;
    grid_formula formula_;
    grid_array_formula array_formula_;
};

void grid_formula::set_result_string(std::string_view value) {
    has_result_ = true;
    sheet_.add_text(row_, column_, value);
}
void grid_formula::set_result_value(double value) {
    has_result_ = true;
    sheet_.set_value(row_, column_, value);
}
void grid_formula::set_result_bool(bool value) {
    has_result_ = true;
    sheet_.set_bool(row_, column_, value);
}
void grid_formula::commit() {
    if (!has_result_) sheet_.note_formula_without_result(row_, column_);
    has_result_ = false;
}

void grid_array_formula::set_result_string(ss::row_t row, ss::col_t col, std::string_view value) {
    sheet_.add_text(range_.first.row + row, range_.first.column + col, value);
}
void grid_array_formula::set_result_value(ss::row_t row, ss::col_t col, double value) {
    sheet_.set_value(range_.first.row + row, range_.first.column + col, value);
}
void grid_array_formula::set_result_bool(ss::row_t row, ss::col_t col, bool value) {
    sheet_.set_bool(range_.first.row + row, range_.first.column + col, value);
}

// Shared strings (rich text as its segments' text, without their fonts) go into the workbook's
// shared text list at their own index: a cell's string index is its text's index.
class grid_shared_strings : public iface::import_shared_strings {
public:
    explicit grid_shared_strings(workbook_grid& workbook) : workbook_(workbook) {}
    std::size_t append(std::string_view s) override {
        workbook_.shared_texts.emplace_back(s);
        return workbook_.shared_texts.size() - 1;
    }
    std::size_t add(std::string_view s) override {
        const auto found = index_.find(std::string(s));
        if (found != index_.end()) return found->second;
        const std::size_t index = append(s);
        index_.emplace(std::string(s), index);
        return index;
    }
    void set_segment_font(std::size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments_.append(s); }
    std::size_t commit_segments() override {
        const std::size_t index = append(segments_);
        segments_.clear();
        return index;
    }

private:
    workbook_grid& workbook_;
    std::unordered_map<std::string, std::size_t> index_;
    std::string segments_;
};

// Of the styles only the number formats matter: which cell styles show dates, and whether as a
// day or as a month. liborcus hands content.xml's cell styles over (as cell formats or as named
// styles), but not which data style each uses, so that is read from the workbook
// (read_ods_styles) and joined here by the styles' names and places.
class grid_styles : public iface::import_styles {
public:
    explicit grid_styles(workbook_grid& workbook) : workbook_(workbook) {}

    /// Sets the workbook's formats, by the numbers the sheets' cells name their styles with, from
    /// `styles` (read from the workbook). liborcus numbers a cell's style in one of two ways: an
    /// automatic style with cell properties by its cell format (1, 2, ... in document order),
    /// any other by its named style; a number that could mean two styles that show a date
    /// differently shows the day, as a date without a style does.
    void resolve(const ods_styles& styles) {
        // The cell formats after the default one are the automatic styles with properties, when
        // their counts agree; otherwise the formats are not told by them.
        const bool formats_known = cell_xfs_ == styles.automatic_with_properties.size() + 1;
        const std::size_t count = std::max(cell_xfs_, style_names_.size());
        workbook_.formats.assign(count, number_shown::number);
        const auto shown_by = [&](const std::string& name) -> std::optional<number_shown> {
            if (styles.cells.find(name) == styles.cells.end()) return std::nullopt;  // not a cell style
            return styles.date_shown_by(name);
        };
        for (std::size_t i = 1; i < count; ++i) {
            std::optional<number_shown> as_format, as_named;
            if (formats_known && i < cell_xfs_) as_format = shown_by(styles.automatic_with_properties[i - 1]);
            if (i < style_names_.size() && !style_names_[i].empty()) as_named = shown_by(style_names_[i]);
            if (as_format && as_named && *as_format != *as_named) continue;
            if (as_format) workbook_.formats[i] = *as_format;
            else if (as_named) workbook_.formats[i] = *as_named;
        }
    }

    void set_number_format_count(std::size_t) override {}
    void set_number_format_identifier(std::size_t) override {}
    void set_number_format_code(std::string_view) override {}
    std::size_t commit_number_format() override { return number_formats_++; }
    void set_xf_number_format(std::size_t) override {}
    std::size_t commit_cell_xf() override { return cell_xfs_++; }
    std::size_t commit_cell_style_xf() override { return style_xfs_++; }
    std::size_t commit_dxf() override { return dxfs_++; }

    void set_font_count(std::size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    std::size_t commit_font() override { return fonts_++; }
    void set_fill_count(std::size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    std::size_t commit_fill() override { return fills_++; }
    void set_border_count(std::size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override {}
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    std::size_t commit_border() override { return borders_++; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    std::size_t commit_cell_protection() override { return protections_++; }
    void set_cell_xf_count(std::size_t) override {}
    void set_cell_style_xf_count(std::size_t) override {}
    void set_dxf_count(std::size_t) override {}
    void set_xf_font(std::size_t) override {}
    void set_xf_fill(std::size_t) override {}
    void set_xf_border(std::size_t) override {}
    void set_xf_protection(std::size_t) override {}
    void set_xf_style_xf(std::size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    void set_cell_style_count(std::size_t) override {}
    void set_cell_style_name(std::string_view name) override { style_name_ = name; }
    void set_cell_style_xf(std::size_t) override {}
    void set_cell_style_builtin(std::size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    std::size_t commit_cell_style() override {
        style_names_.push_back(style_name_);
        style_name_.clear();
        return style_names_.size() - 1;
    }

private:
    workbook_grid& workbook_;
    // The cell formats committed, and the named styles' names by their numbers.
    std::size_t cell_xfs_ = 0;
    std::vector<std::string> style_names_;
    std::string style_name_;
    std::size_t number_formats_ = 0, style_xfs_ = 0, dxfs_ = 0, fonts_ = 0, fills_ = 0, borders_ = 0, protections_ = 0;
};

class grid_global_settings : public iface::import_global_settings {
public:
    explicit grid_global_settings(workbook_grid& workbook) : workbook_(workbook) {}
    void set_origin_date(int year, int month, int day) override {
        workbook_.origin_year = year;
        workbook_.origin_month = month;
        workbook_.origin_day = day;
    }
    void set_default_formula_grammar(ss::formula_grammar_t grammar) override { grammar_ = grammar; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
    void set_character_set(orcus::character_set_t) override {}

private:
    workbook_grid& workbook_;
    ss::formula_grammar_t grammar_ = ss::formula_grammar_t::unknown;
};

// Cell addresses in A1 style ("B7", "$B$7", "Sheet1!B7"; ranges "A1:C9", whole columns "A:A"
// and rows "3:3"), as liborcus asks for them while it reads a sheet (merged cells, formulas,
// array ranges). An address that does not read throws, which liborcus reports as damage.
class a1_resolver : public iface::import_reference_resolver {
public:
    ss::src_address_t resolve_address(std::string_view address) override {
        ss::src_address_t out{0, 0, 0};
        std::string_view rest = address;
        if (const std::size_t bang = rest.rfind('!'); bang != std::string_view::npos) rest.remove_prefix(bang + 1);
        bool has_column = false, has_row = false;
        std::int64_t column = 0, row = 0;
        std::size_t i = 0;
        if (i < rest.size() && rest[i] == '$') ++i;
        for (; i < rest.size() && std::isalpha(static_cast<unsigned char>(rest[i])); ++i) {
            column = column * 26 + (std::toupper(static_cast<unsigned char>(rest[i])) - 'A' + 1);
            has_column = true;
            if (column > sheet_columns) throw std::invalid_argument("column out of range");
        }
        if (i < rest.size() && rest[i] == '$') ++i;
        for (; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); ++i) {
            row = row * 10 + (rest[i] - '0');
            has_row = true;
            if (row > sheet_rows) throw std::invalid_argument("row out of range");
        }
        if (i != rest.size() || (!has_column && !has_row))
            throw std::invalid_argument("invalid cell address '" + std::string(address) + "'");
        out.column = has_column ? static_cast<ss::col_t>(column - 1) : 0;
        out.row = has_row ? static_cast<ss::row_t>(row - 1) : 0;
        return out;
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        const std::size_t colon = range.find(':');
        if (colon == std::string_view::npos) {
            const ss::src_address_t cell = resolve_address(range);
            return {cell, cell};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

class grid_factory : public iface::import_factory {
public:
    grid_factory(workbook_grid& workbook, std::size_t cells_hint, std::uint64_t file_size, work_progress* progress)
        : workbook_(workbook), cells_hint_(cells_hint), file_size_(file_size), progress_(progress), strings_(workbook),
          styles_(workbook), settings_(workbook) {}

    iface::import_global_settings* get_global_settings() override { return &settings_; }
    iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    iface::import_styles* get_styles() override { return &styles_; }
    iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override { return &resolver_; }

    iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
        check_cancelled(progress_);
        workbook_.sheets.emplace_back();
        workbook_.sheets.back().name = std::string(name);
        sheets_.push_back(std::make_unique<grid_sheet>(workbook_, workbook_.sheets.size() - 1, cells_hint_, file_size_, progress_));
        return sheets_.back().get();
    }
    iface::import_sheet* get_sheet(std::string_view name) override {
        for (std::size_t i = 0; i < workbook_.sheets.size(); ++i)
            if (workbook_.sheets[i].name == name) return sheets_[i].get();
        return nullptr;
    }
    iface::import_sheet* get_sheet(ss::sheet_t index) override {
        return index >= 0 && static_cast<std::size_t>(index) < sheets_.size() ? sheets_[index].get() : nullptr;
    }
    void finalize() override {}

    /// Joins the cell styles to their data styles once the workbook has been read.
    void resolve_styles(const ods_styles& styles) { styles_.resolve(styles); }

private:
    workbook_grid& workbook_;
    std::size_t cells_hint_;
    std::uint64_t file_size_;
    work_progress* progress_;
    grid_shared_strings strings_;
    grid_styles styles_;
    grid_global_settings settings_;
    a1_resolver resolver_;
    std::vector<std::unique_ptr<grid_sheet>> sheets_;
};

}  // namespace

workbook_grid read_ods_workbook(const std::string& path, work_progress* progress) {
    workbook_grid workbook;
    // A filled cell takes at least about 30 bytes of a sheet's XML; the largest part's size bounds
    // the cells of the largest sheet.
    const std::size_t cells_hint = static_cast<std::size_t>(largest_part_size(path) / 30);
    std::error_code error;
    const std::uint64_t file_size = std::filesystem::file_size(path, error);
    grid_factory factory(workbook, cells_hint, error ? 0 : file_size, progress);
    try {
        orcus::orcus_ods loader(&factory);
        loader.read_file(path);
        factory.resolve_styles(read_ods_styles(path));
    } catch (const processing_error&) {
        throw;
    } catch (const work_cancelled&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw processing_error("The workbook " + quoted_path(path) + " is damaged and cannot be read (" + e.what() +
                               "). Open it in a spreadsheet program, save it again, and load that copy.");
    }
    for (sheet_grid& sheet : workbook.sheets) sheet.order();
    return workbook;
}

}  // namespace vantoro
