// Writing a result bundle as a workbook that replaces its target only when whole and checked. The
// workbook library writes in a private folder; the result reaches the target's folder only through
// a file this code creates there itself.
#include "export/workbook_writer.h"

#include <locale.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include <xlsxwriter.h>

#include "export/failure_reasons.h"
#include "export/scratch_space.h"
#include "export/sheet_plan.h"
#include "export/sheet_writer.h"
#include "export/staged_file.h"
#include "export/workbook_check.h"
#include "export/workbook_writer_internal.h"

namespace vantoro {

namespace {

// Room for the small parts of a workbook (styles, theme, relations) beside the sheets.
constexpr std::uint64_t small_parts_bytes = std::uint64_t{1} << 20;
// The stdio buffer of each sheet's temporary file. The library's default of 4 KiB costs one
// system call per 4 KiB of sheet XML, about a second of a million-row export on our machines.
constexpr std::size_t sheet_file_buffer = std::size_t{1} << 20;

std::uint64_t megabytes(std::uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }

std::uint64_t free_bytes(const std::string& folder) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return UINT64_MAX;
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// Makes this thread format numbers in the C locale while it lives. The workbook library writes
// the numbers of its own parts (the page margins of every sheet) with the C library's printf,
// which follows the locale: under a comma-decimal locale it would write 0,7 into the XML, which
// no reader takes for 0.7. The cells' numbers are written with std::to_chars (export/sheet_xml.h). uselocale() changes only this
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

    lxw_worksheet* add_sheet(const std::string& name, const std::string& folder) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook_, name.c_str());
        if (!sheet)
            throw export_error("cannot add the sheet \"" + name + "\": no temporary file in the folder '" + folder +
                               "' or not enough memory");
        sheets_.push_back(sheet);
        // Nothing has been written to the file yet, so its buffer may still be changed.
        if (sheet->optimize_tmpfile) std::setvbuf(sheet->optimize_tmpfile, nullptr, _IOFBF, sheet_file_buffer);
        return sheet;
    }

    // Flushes the temporary file that holds `sheet`'s rows and returns its size. Throws
    // export_error when a write to it failed (`write_error`, the errno of one that failed
    // earlier, or this flush): on a full disk, or past a file size limit, the library would pack
    // a cut-off sheet and report success.
    // The stream's error flag is sticky, so one look after the sheet's last row covers every
    // write before it.
    std::uint64_t finish_sheet_file(lxw_worksheet* sheet, const std::string& name, const std::string& folder,
                                    int write_error) {
        std::FILE* file = sheet->optimize_tmpfile;
        if (!file) return 0;
        errno = 0;
        const bool flush_failed = write_error != 0 || std::fflush(file) != 0;
        const int flush_error = write_error != 0 ? write_error : errno;
        if (flush_failed || std::ferror(file)) {
            std::string reason = "cannot write the temporary file of the sheet \"" + name + "\" in the folder '" +
                                 folder + "'";
            if (flush_failed && flush_error != 0) reason += ": " + errno_reason(flush_error);
            throw export_error(reason);
        }
        struct stat st {};
        return ::fstat(::fileno(file), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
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

// Why packing the workbook into `file_path` failed, as well as can be told afterwards: the
// library's own codes only say which step failed ("Zip generic error ...").
std::string packing_failure(lxw_error err, int system_error, const std::string& file_path,
                            const std::string& scratch_folder) {
    if (system_error != 0) return errno_reason(system_error);
    constexpr std::uint64_t nearly_full = std::uint64_t{1} << 20;
    if (free_bytes(scratch_folder) < nearly_full) return "disk full in the temporary folder '" + scratch_folder + "'";
    rlimit limit {};
    struct stat st {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        ::stat(file_path.c_str(), &st) == 0 && static_cast<rlim_t>(st.st_size) >= limit.rlim_cur)
        return errno_reason(EFBIG);
    std::string text = lxw_strerror(err);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// The packed workbook's name in the private folder.
constexpr const char* packed_name = "workbook.xlsx";

struct packing {
    const scratch_folder& scratch;
    bool zip64;
};

std::vector<expected_sheet> write_to(const packing& where, const std::vector<sheet_part>& parts,
                                     export_outcome& outcome, work_progress* progress) {
    c_locale_scope c_numbers;
    // The library opens its temporary files and the workbook by name: only in the private
    // folder, where nobody else can put anything under those names.
    const std::string& temporary_folder = where.scratch.place();
    const std::string library_folder = where.scratch.library_folder();
    const std::string file_path = where.scratch.library_path(packed_name);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(library_folder.c_str());
    options.use_zip64 = where.zip64 ? LXW_TRUE : LXW_FALSE;

    lxw_workbook* created = workbook_new_opt(file_path.c_str(), &options);
    if (!created) throw export_error("cannot start the workbook (not enough memory)");
    open_workbook workbook(created);
    std::vector<expected_sheet> expected;
    std::uint64_t largest_sheet_file = 0;
    std::string largest_sheet;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const sheet_part& part = parts[i];
        begin_stage(progress,
                    "Writing sheet " + std::to_string(i + 1) + " of " + std::to_string(parts.size()) + ": " + part.name,
                    part.rows);
        lxw_worksheet* sheet = workbook.add_sheet(part.name, temporary_folder);
        const written_rows written = write_sheet(sheet, part, outcome.shortened_cells, progress);
        expected.push_back({part.name, written.rows, written.last_row, part.table, part.first_row, part.rows});
        const std::uint64_t bytes = workbook.finish_sheet_file(sheet, part.name, temporary_folder, written.write_error);
        if (bytes >= largest_sheet_file) {
            largest_sheet_file = bytes;
            largest_sheet = part.name;
        }
    }

    // Packing copies each sheet's XML once more into the temporary folder before compressing
    // it; the sizes are known exactly now, so a folder that cannot take the largest copy fails
    // here with the figures instead of at an unchecked write inside the library.
    const std::uint64_t packing_needs = largest_sheet_file + small_parts_bytes;
    const std::uint64_t available = free_bytes(temporary_folder);
    if (available < packing_needs)
        throw export_error("disk full: the temporary folder '" + temporary_folder + "' has " +
                           std::to_string(megabytes(available)) + " MB free, packing the sheet \"" + largest_sheet +
                           "\" needs about " + std::to_string(megabytes(packing_needs)) + " MB");

    // The library cannot be stopped while it packs; a cancel asked for meanwhile is seen by
    // whoever shows progress at once (work_progress::cancel_requested), and here as soon as
    // the library returns, before anything else is done with its result.
    begin_stage(progress, "Packing the workbook");
    errno = 0;
    const lxw_error err = workbook.close();
    if (err != LXW_NO_ERROR)
        throw export_error("writing the workbook failed: " + packing_failure(err, errno, file_path, temporary_folder));
    check_cancelled(progress);
    return expected;
}

export_outcome write_checked(const result_bundle& bundle, const std::string& path,
                             const workbook_detail::sheet_limits& limits, work_progress* progress,
                             const workbook_detail::export_step_hook& hook) {
    using workbook_detail::export_step;
    begin_stage(progress, "Preparing the export");
    const std::vector<sheet_part> parts = plan_sheets(bundle, limits.max_data_rows, limits.max_columns);

    staged_file file(path);
    const scratch_folder scratch(file.folder());
    const workbook_detail::export_files files{file.folder(), file.target_name(), file.staged_name(), scratch.path()};

    // While packing, the library holds every sheet's XML and a second copy of the sheet being
    // packed in its temporary folder, besides the packed workbook, a fraction of that XML.
    std::uint64_t total = 0;
    std::uint64_t largest = 0;
    for (const sheet_part& part : parts) {
        const std::uint64_t bytes = estimated_sheet_bytes(*part.table, part.first_row, part.rows);
        total += bytes;
        largest = std::max(largest, bytes);
    }
    require_free_space(scratch.place(), total + largest + small_parts_bytes);
    if (hook) hook(export_step::staged, files);

    export_outcome outcome;
    const std::vector<expected_sheet> expected =
        write_to({scratch, largest > limits.zip64_above_bytes}, parts, outcome, progress);

    // The packed workbook comes into the target's folder only through the staged file's own
    // descriptor; what is checked is that copy, the very bytes the target will hold.
    {
        const unique_fd packed = scratch.open_for_reading(packed_name);
        file.copy_from(packed.get(), progress);
    }
    scratch.remove(packed_name);
    check_workbook(file.fd(), expected, progress);
    check_cancelled(progress);

    file.commit([&](replace_step step) {
        if (hook)
            hook(step == replace_step::before_rename ? export_step::before_replace : export_step::replaced, files);
    });
    return outcome;
}

}  // namespace

// Every failure leaves as export_error whose message is the reason alone; the caller knows the
// path and says that the export failed. work_cancelled passes through unchanged.
export_outcome workbook_detail::write_workbook(const result_bundle& bundle, const std::string& path,
                                               const sheet_limits& limits, work_progress* progress,
                                               const export_step_hook& hook) {
    try {
        return write_checked(bundle, path, limits, progress, hook);
    } catch (const std::bad_alloc&) {
        throw export_error("not enough memory");
    } catch (const std::filesystem::filesystem_error& e) {
        throw export_error(e.what());
    }
}

export_outcome write_workbook(const result_bundle& bundle, const std::string& path, work_progress* progress) {
    return workbook_detail::write_workbook(bundle, path, workbook_detail::sheet_limits{}, progress);
}

}  // namespace vantoro
