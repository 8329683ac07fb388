// Writing a result bundle as a four-sheet XLSX workbook that replaces its target only when whole.
#include "export/workbook_writer.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <xlsxwriter.h>

#include "export/scratch_space.h"
#include "export/sheet_writer.h"
#include "export/staged_file.h"
#include "export/workbook_writer_internal.h"

namespace vantoro {

namespace {

struct sheet_source {
    std::string name;
    const report_table& table;
};

// Room for the small parts of a workbook (styles, theme, relations) beside the sheets.
constexpr std::uint64_t small_parts_bytes = std::uint64_t{16} << 20;
// Above this size a sheet's XML needs the ZIP64 format; the margin covers a low estimate.
constexpr std::uint64_t zip32_part_limit = std::uint64_t{3} << 30;

std::string with_thousands(std::size_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return digits;
}

void check_fits(const sheet_source& sheet, const workbook_detail::sheet_limits& limits) {
    if (sheet.table.row_count() > limits.max_data_rows)
        throw export_error("the sheet \"" + sheet.name + "\" would have " +
                           with_thousands(sheet.table.row_count()) +
                           " rows below its header, more than the " +
                           with_thousands(limits.max_data_rows) + " a sheet holds");
    if (sheet.table.column_count() > limits.max_columns)
        throw export_error("the sheet \"" + sheet.name + "\" would have " +
                           with_thousands(sheet.table.column_count()) + " columns, more than the " +
                           with_thousands(limits.max_columns) + " a sheet holds");
}

// Makes this thread format numbers in the C locale while it lives. The workbook library writes
// numbers with the C library's printf, which follows the locale: under a comma-decimal locale it
// would write 2,5 into the XML, which no reader takes for 2.5. uselocale() changes only this
// thread, and only until the scope ends.
class c_locale_scope {
public:
    c_locale_scope() : c_locale_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (c_locale_ == static_cast<locale_t>(nullptr))
            throw export_error("cannot switch number formatting to the C locale");
        previous_ = ::uselocale(c_locale_);
    }
    ~c_locale_scope() {
        ::uselocale(previous_);
        ::freelocale(c_locale_);
    }
    c_locale_scope(const c_locale_scope&) = delete;
    c_locale_scope& operator=(const c_locale_scope&) = delete;

private:
    locale_t c_locale_;
    locale_t previous_;
};

// A workbook being written. Unless close() is called, the destructor abandons it: it frees the
// workbook without writing anything, and first closes the temporary files that hold the sheets
// written so far, which this version of the library would otherwise keep open (and their disk
// space taken) until the program ends.
class open_workbook {
public:
    explicit open_workbook(lxw_workbook* workbook) : workbook_(workbook) {}
    ~open_workbook() {
        if (!workbook_) return;
        for (lxw_worksheet* sheet : sheets_) {
            if (!sheet->optimize_tmpfile) continue;
            if (sheet->file == sheet->optimize_tmpfile) sheet->file = nullptr;
            std::fclose(sheet->optimize_tmpfile);
            sheet->optimize_tmpfile = nullptr;
        }
        lxw_workbook_free(workbook_);
    }
    open_workbook(const open_workbook&) = delete;
    open_workbook& operator=(const open_workbook&) = delete;

    lxw_worksheet* add_sheet(const std::string& name) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook_, name.c_str());
        if (!sheet)
            throw export_error("cannot add the sheet \"" + name +
                               "\" (no temporary file or not enough memory)");
        sheets_.push_back(sheet);
        return sheet;
    }

    // Throws export_error when a write to the temporary file that holds `sheet`'s rows failed.
    // The library does not look at those writes: on a full disk, or past a file size limit, it
    // would pack a cut-off sheet into the workbook and report success. The stream's error flag
    // is sticky, so one look after the sheet's last row covers every write before it.
    void check_sheet_file(lxw_worksheet* sheet, const std::string& name, const std::string& folder) {
        std::FILE* file = sheet->optimize_tmpfile;
        if (!file) return;
        errno = 0;
        bool flush_failed = std::fflush(file) != 0;
        int flush_error = errno;
        if (!flush_failed && !std::ferror(file)) return;
        std::string reason = "cannot write the temporary file of the sheet \"" + name +
                             "\" in the folder '" + folder + "'";
        if (flush_failed && flush_error != 0) reason += std::string(": ") + std::strerror(flush_error);
        throw export_error(reason);
    }

    // Packs the workbook into its file and frees it, whatever the outcome.
    lxw_error close() {
        lxw_workbook* workbook = workbook_;
        workbook_ = nullptr;
        return workbook_close(workbook);
    }

private:
    lxw_workbook* workbook_;
    std::vector<lxw_worksheet*> sheets_;
};

void write_to(const std::string& file_path, const std::vector<sheet_source>& sheets,
              std::string& scratch_folder, bool large_parts) {
    c_locale_scope c_numbers;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratch_folder.data();
    options.use_zip64 = large_parts ? LXW_TRUE : LXW_FALSE;

    lxw_workbook* created = workbook_new_opt(file_path.c_str(), &options);
    if (!created) throw export_error("cannot start the workbook (not enough memory)");
    open_workbook workbook(created);
    for (const sheet_source& sheet : sheets) {
        lxw_worksheet* added = workbook.add_sheet(sheet.name);
        write_sheet(added, sheet.name, sheet.table);
        workbook.check_sheet_file(added, sheet.name, scratch_folder);
    }

    errno = 0;
    lxw_error err = workbook.close();
    if (err != LXW_NO_ERROR) {
        // The library's codes say which step failed; errno says why (a full disk, say).
        int system_error = errno;
        std::string reason = std::string("writing the workbook failed: ") + lxw_strerror(err);
        if (!reason.empty() && reason.back() == '.') reason.pop_back();
        if (system_error != 0) reason += std::string(" (") + std::strerror(system_error) + ")";
        throw export_error(reason);
    }
}

void write_checked(const result_bundle& bundle, const std::string& path,
                   const workbook_detail::sheet_limits& limits) {
    const std::vector<sheet_source> sheets = {
        {"Store_Summary", bundle.store_summary},
        {"Detail_Extended", bundle.detail_ext},
        {"Region_Summary", bundle.region},
        {"Raw_Cleaned", bundle.df_cleaned},
    };
    for (const sheet_source& sheet : sheets) check_fits(sheet, limits);

    // While packing, the library holds every sheet's XML and a second copy of the sheet being
    // packed in its temporary folder.
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
    for (const sheet_source& sheet : sheets) {
        std::uint64_t bytes = estimated_sheet_bytes(sheet.table);
        total += bytes;
        largest = std::max(largest, bytes);
    }
    std::string scratch_folder = std::filesystem::temp_directory_path().string();
    require_free_space(scratch_folder, total + largest + small_parts_bytes);

    staged_file file(path);
    write_to(file.temp_path(), sheets, scratch_folder, largest > zip32_part_limit);
    file.commit();
}

}  // namespace

// Every failure leaves as export_error whose message is the reason alone; the caller knows the
// path and says that the export failed.
void workbook_detail::write_workbook(const result_bundle& bundle, const std::string& path,
                                     const sheet_limits& limits) {
    try {
        write_checked(bundle, path, limits);
    } catch (const std::bad_alloc&) {
        throw export_error("not enough memory");
    } catch (const std::filesystem::filesystem_error& e) {
        throw export_error(e.what());
    }
}

export_outcome write_workbook(const result_bundle& bundle, const std::string& path, work_progress* /*progress*/) {
    workbook_detail::write_workbook(bundle, path, workbook_detail::sheet_limits{});
    return {};
}

}  // namespace vantoro
