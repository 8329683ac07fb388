/*
 * Turns an XLS workbook into the sparse grid that the sheet-to-text step works from. FreeXL opens
 * the file, and after the password check each sheet in turn is named, made active, measured and
 * walked place by place. Numbers go into their sheet as the bits of a double, while texts and
 * dates go into one list shared by the whole workbook, with the cell holding an index into it.
 * Failures end the read with an error naming the file, and the handle closes itself whichever way
 * the function is left.
 */
#include "processing/reading/xls_workbook.h"

#include <freexl.h>

#include <bit>
#include <string>

#include "processing/reading/record_splitter.h"
#include "processing/report_table.h"

namespace vantoro {

namespace {

// Closes the FreeXL handle on every way out.
class xls_handle {
public:
    ~xls_handle() {
        if (handle_ != nullptr) freexl_close(handle_);
    }
    // freexl_open() stores the new handle through this address, so it has to run before get()
    // gives anything but null.
    const void** out() { return &handle_; }
    const void* get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

[[noreturn]] void fail(const std::string& path, const std::string& why) {
    throw processing_error("The workbook " + quoted_path(path) + " cannot be read: " + why +
                           ". Open it in a spreadsheet program, save it again (as XLSX if you can), and load that copy.");
}


}  // namespace

workbook_grid read_xls_workbook(const std::string& path, work_progress* progress) {
    workbook_grid workbook;
    xls_handle handle;
    const int opened = freexl_open(path.c_str(), handle.out());
    // Running out of memory says nothing about the file, so it must not be reported as a damaged
    // workbook.
    if (opened == FREEXL_INSUFFICIENT_MEMORY) throw std::bad_alloc();
    if (opened != FREEXL_OK) fail(path, "it is damaged or not an XLS workbook (FreeXL error " + std::to_string(opened) + ")");
    unsigned int info = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw processing_error("The workbook " + quoted_path(path) +
                               " is protected by a password. Open it in a spreadsheet program, remove the "
                               "password (or save an unprotected copy), and load that copy.");
    unsigned int sheets = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) fail(path, "its sheets cannot be listed");
    for (unsigned int s = 0; s < sheets; ++s) {
        check_cancelled(progress);
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle.get(), static_cast<unsigned short>(s), &name) != FREEXL_OK)
            fail(path, "the name of its sheet " + std::to_string(s + 1) + " cannot be read");
        // FreeXL answers size and cell questions for the active sheet, so this selection has to
        // come before both.
        if (freexl_select_active_worksheet(handle.get(), static_cast<unsigned short>(s)) != FREEXL_OK)
            fail(path, "its sheet " + std::to_string(s + 1) + " cannot be read");
        // The reference taken next holds until the following sheet is appended, which may move the
        // vector's elements.
        workbook.sheets.emplace_back();
        sheet_grid& sheet = workbook.sheets.back();
        sheet.name = name != nullptr ? name : "";
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle.get(), &rows, &columns) != FREEXL_OK)
            fail(path, "the size of its sheet " + std::to_string(s + 1) + " cannot be read");
        // FreeXL keeps each sheet as a full grid of at most 65,536 rows by 256 columns, so
        // walking every place costs no more than FreeXL's own reading did.
        for (unsigned int row = 0; row <= rows; ++row) {
            // Also true for row 0, so even a small sheet checks for cancelling once.
            if (row % 4096 == 0) check_cancelled(progress);
            for (unsigned int column = 0; column <= columns; ++column) {
                FreeXL_CellValue value{};
                if (freexl_get_cell_value(handle.get(), row, static_cast<unsigned short>(column), &value) != FREEXL_OK) continue;
                switch (value.type) {
                    case FREEXL_CELL_INT:
                        // A 32-bit integer fits a double exactly, so one number kind serves both:
                        // 1 is stored as the bits of 1.0.
                        sheet.add(row, column, grid_cell::kind::number,
                                  std::bit_cast<std::uint64_t>(static_cast<double>(value.value.int_value)));
                        break;
                    case FREEXL_CELL_DOUBLE:
                        sheet.add(row, column, grid_cell::kind::number, std::bit_cast<std::uint64_t>(value.value.double_value));
                        break;
                    // FreeXL delivers dates and times as ready-made text, so they are stored like
                    // any other text and not as date_time cells.
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME:
                        // An empty text leaves no cell behind, which keeps the grid sparse.
                        if (value.value.text_value == nullptr || *value.value.text_value == '\0') break;
                        workbook.texts.emplace_back(value.value.text_value);
                        // The index is that of the text just appended. Numbering runs on across
                        // sheets: if the first sheet added 3 texts, the next sheet's first text
                        // gets 3.
                        sheet.add(row, column, grid_cell::kind::text, workbook.texts.size() - 1);
                        break;
                    default:
                        break;
                }
            }
        }
    }
    return workbook;
}

}  // namespace vantoro
