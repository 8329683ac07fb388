// What an XLSX workbook's sheets need from the rest of it: the sheets' names and parts in
// workbook order, the date system, which cell formats show dates, and the shared strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "processing/reading/workbook_grid.h"
#include "processing/reading/zip_part_reader.h"
#include "processing/work_progress.h"

namespace vantoro {

/// The workbook's shared strings (rich text as the text of its runs, without phonetic guides),
/// one block of bytes for all of them, so that a cell's text is a view into it and never a copy.
class shared_string_table {
public:
    void add(std::string_view text) {
        bytes_.append(text);
        ends_.push_back(bytes_.size());
    }
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_).substr(begin, ends_[index] - begin);
    }
    void reserve(std::size_t strings) { ends_.reserve(strings); }

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

struct xlsx_book {
    struct sheet {
        std::string name;
        std::string part;  // "xl/worksheets/sheet1.xml"; empty for a sheet that holds no cells (a chart)
    };
    std::vector<sheet> sheets;
    shared_string_table shared_strings;
    /// For each cell format (a cell's s="N"), how it shows a number.
    std::vector<number_shown> formats;
    date_origin origin;
};

/// Reads everything but the sheets' cells from the XLSX workbook open in `archive`. Throws
/// processing_error naming the file when a part cannot be read, work_cancelled on a stop.
xlsx_book read_xlsx_book(zip_archive& archive, work_progress* progress);

}  // namespace vantoro
