// Writing a result bundle as a workbook that replaces its target only when whole and checked. The
// workbook is packed in a private folder, its sheets' rows made and compressed on every core;
// the result reaches the target's folder only through a file this code creates there itself.
#include "export/workbook_writer.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "export/failure_reasons.h"
#include "export/scratch_space.h"
#include "export/sheet_packing.h"
#include "export/sheet_plan.h"
#include "export/staged_file.h"
#include "export/workbook_check.h"
#include "export/workbook_parts.h"
#include "export/workbook_writer_internal.h"
#include "export/zip_package.h"

namespace vantoro {

namespace {

// The XML of one block of rows, about: large enough that starting each block's compression
// afresh costs little (its first 32 KiB find no earlier text to refer to), small enough that a
// block per thread in memory stays a few megabytes and a block takes milliseconds.
constexpr std::uint64_t block_xml_bytes = std::uint64_t{1} << 20;
// zlib's level for the sheets: on a million-row workbook's sheets (blocks of 1 MiB) level 2 is
// as fast as level 1 and 4% smaller, about 1.2 times the size of zlib's default level, which
// takes more than twice as long.
constexpr int sheet_level = 2;

// The packed workbook's name in the private folder.
constexpr const char* packed_name = "workbook.xlsx";

unsigned thread_count(unsigned asked) {
    if (asked != 0) return asked;
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t rows_per_block(const sheet_part& part, std::uint64_t estimated_bytes, std::size_t asked) {
    if (asked != 0) return asked;
    const std::uint64_t per_row = std::max<std::uint64_t>(1, estimated_bytes / std::max<std::size_t>(part.rows, 1));
    return static_cast<std::size_t>(std::max<std::uint64_t>(1, block_xml_bytes / per_row));
}

// Why a write into the private folder failed, naming the sheet being written when there is one.
[[noreturn]] void write_failed(const package_write_error& e, const std::string& folder, const std::string& sheet) {
    std::string what = "writing the workbook failed: cannot write the temporary file ";
    if (!sheet.empty()) what += "of the sheet \"" + sheet + "\" ";
    throw export_error(what + "in the folder '" + folder + "': " + errno_reason(e.error));
}

struct packed_workbook {
    std::vector<expected_sheet> sheets;
    std::vector<std::vector<piece_span>> pieces;
};

packed_workbook pack_workbook(const std::string& packed_path, const std::string& folder,
                                          const std::vector<sheet_part>& parts,
                                          const workbook_detail::sheet_limits& limits, export_outcome& outcome,
                                          work_progress* progress) {
    std::vector<std::uint64_t> estimates;
    std::uint64_t largest = 0;
    for (const sheet_part& part : parts) {
        estimates.push_back(estimated_sheet_bytes(*part.table, part.first_row, part.rows));
        largest = std::max(largest, estimates.back());
    }
    std::vector<std::string> names;
    for (const sheet_part& part : parts) names.push_back(part.name);

    std::string sheet;  // the sheet being written, for a failure's message
    try {
        zip_package zip(packed_path, largest > limits.zip64_above_bytes);
        zip.add("[Content_Types].xml", content_types_xml(parts.size()));
        zip.add("_rels/.rels", package_relations_xml());
        zip.add("xl/_rels/workbook.xml.rels", workbook_relations_xml(parts.size()));

        packed_workbook expected;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const sheet_part& part = parts[i];
            sheet = part.name;
            begin_stage(progress,
                        "Writing sheet " + std::to_string(i + 1) + " of " + std::to_string(parts.size()) + ": " +
                            part.name,
                        part.rows);
            check_cancelled(progress);
            const packing_settings settings{thread_count(limits.threads),
                                            rows_per_block(part, estimates[i], limits.rows_per_block), sheet_level};
            packed_sheet packed =
                pack_sheet(part, measure_sheet(part), i == 0, zip, worksheet_part_name(i), settings, progress);
            for (std::string& line : packed.shortened) outcome.shortened_cells.push_back(std::move(line));
            expected.sheets.push_back({part.name, packed.rows, packed.last_row, part.table, part.first_row, part.rows});
            expected.pieces.push_back(std::move(packed.pieces));
        }
        sheet.clear();

        // The parts after the sheets and the zip directory take milliseconds; a cancel asked for
        // meanwhile is answered here.
        begin_stage(progress, "Packing the workbook");
        check_cancelled(progress);
        zip.add("xl/workbook.xml", workbook_xml(names));
        zip.add("xl/theme/theme1.xml", theme_xml());
        zip.add("xl/styles.xml", styles_xml());
        zip.add("docProps/core.xml", core_properties_xml(limits.created != 0 ? limits.created : std::time(nullptr)));
        zip.add("docProps/app.xml", app_properties_xml(names));
        zip.finish();
        return expected;
    } catch (const package_write_error& e) {
        write_failed(e, folder, sheet);
    }
}

export_outcome write_checked(const result_bundle& bundle, const std::string& path,
                             const workbook_detail::sheet_limits& limits, work_progress* progress,
                             const workbook_detail::export_step_hook& hook) {
    using workbook_detail::export_step;
    begin_stage(progress, "Preparing the export");
    check_cancelled(progress);
    const std::vector<sheet_part> parts = plan_sheets(bundle, limits.max_data_rows, limits.max_columns);

    staged_file file(path);
    const scratch_folder scratch(file.folder());
    const workbook_detail::export_files files{file.folder(), file.target_name(), file.staged_name(), scratch.path()};
    if (hook) hook(export_step::staged, files);

    export_outcome outcome;
    const packed_workbook expected =
        pack_workbook(scratch.library_path(packed_name), scratch.place(), parts, limits, outcome, progress);

    // The packed workbook comes into the target's folder only through the staged file's own
    // descriptor; what is checked is that copy, the very bytes the target will hold.
    {
        const unique_fd packed = scratch.open_for_reading(packed_name);
        file.copy_from(packed.get(), progress);
    }
    scratch.remove(packed_name);
    check_workbook(file.fd(), expected.sheets, expected.pieces, progress);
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
    } catch (const std::system_error& e) {
        throw export_error(std::string("cannot start the export's threads: ") + e.what());
    }
}

export_outcome write_workbook(const result_bundle& bundle, const std::string& path, work_progress* progress) {
    return workbook_detail::write_workbook(bundle, path, workbook_detail::sheet_limits{}, progress);
}

}  // namespace vantoro
