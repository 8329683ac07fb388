// The sheets made and compressed in blocks on several threads: the same workbook whatever the
// threads, every row at every block border, the check of the pieces, and a cancel or a failure in
// each stage leaving nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "export/sheet_packing.h"
#include "export/workbook_check.h"
#include "export/workbook_parts.h"
#include "export/workbook_writer.h"
#include "export/workbook_writer_internal.h"
#include "export/zip_package.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

using ::testing::HasSubstr;

// The cleaned rows of a bundle: numbers that need all 17 digits or none, texts with control
// characters (NUL among them) and markup, and every tenth row without any cell at all, so that
// rows left out fall on block borders too.
result_bundle awkward_bundle(std::size_t rows) {
    const double awkward[] = {0.1 + 0.2, 1e-7, 5e-324, 1.7976931348623157e308, -0.0,
                              9007199254740993.0, 1.2345678901234567, -2.5e-7};
    texts names, notes;
    numbers amounts, units;
    for (std::size_t i = 0; i < rows; ++i) {
        const bool empty = i % 10 == 3;
        names.push_back(empty ? std::nullopt : std::optional<std::string>("Store " + std::to_string(i)));
        notes.push_back(empty ? std::nullopt : std::optional<std::string>(std::string("a\0b\x01<&>", 7)));
        amounts.push_back(empty ? nan : awkward[i % std::size(awkward)] * static_cast<double>(i + 1));
        units.push_back(empty ? nan : static_cast<double>(i));
    }
    result_bundle b = generated_bundle(3);
    b.df_cleaned = table_of({{"Store Name", column::from_texts(names)},
                             {"Royalty", column::numbers(amounts)},
                             {"Units", column::numbers(units)},
                             {"Note", column::from_texts(notes)}});
    return b;
}

workbook_detail::sheet_limits settings(unsigned threads, std::size_t rows_per_block,
                                       std::size_t max_data_rows = 1'048'575) {
    workbook_detail::sheet_limits limits;
    limits.threads = threads;
    limits.rows_per_block = rows_per_block;
    limits.max_data_rows = max_data_rows;
    limits.created = 1'700'000'000;
    return limits;
}

TEST(parallel_export, the_workbook_is_the_same_byte_for_byte_on_one_thread_and_on_several) {
    const result_bundle b = awkward_bundle(2'000);
    temp_folder folder;
    const struct {
        unsigned threads;
        std::size_t rows_per_block;
    } runs[] = {{1, 7}, {4, 7}, {3, 7}, {1, 0}, {2, 0}};
    std::vector<std::string> workbooks;
    for (const auto& run : runs) {
        const std::string path = folder.file("t" + std::to_string(run.threads) + "b" + std::to_string(run.rows_per_block) + ".xlsx");
        workbook_detail::write_workbook(b, path, settings(run.threads, run.rows_per_block));
        workbooks.push_back(file_bytes(path));
    }
    EXPECT_TRUE(workbooks[0] == workbooks[1]) << "4 threads differ from 1";
    EXPECT_TRUE(workbooks[0] == workbooks[2]) << "3 threads differ from 1";
    EXPECT_TRUE(workbooks[3] == workbooks[4]) << "2 threads differ from 1 with blocks chosen by size";
}

// Blocks of 4 rows and sheets of 8: no rows, one, a block exactly, a block and one more, a sheet
// exactly and a sheet and one more (a second sheet of one row). Row 4 (the first of the second
// block) has no cell. Every value reads back from openpyxl where it was written.
TEST(parallel_export, every_row_count_at_the_block_and_sheet_borders_reads_back_whole) {
    for (std::size_t rows : {0u, 1u, 4u, 5u, 8u, 9u}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        const result_bundle b = awkward_bundle(rows);
        temp_folder folder;
        const std::string path = folder.file("borders.xlsx");
        workbook_detail::write_workbook(b, path, settings(3, 4, 8));  // its check passes

        const read_workbook book = read_back(path);
        const std::size_t raw_sheets = rows > 8 ? 2 : 1;
        ASSERT_EQ(book.sheets.size(), 3 + raw_sheets);
        std::size_t row = 0;
        for (std::size_t s = 3; s < book.sheets.size(); ++s) {
            const auto& sheet = book.sheets[s];
            EXPECT_EQ(sheet.name, s == 3 ? "Raw_Cleaned" : "Raw_Cleaned (2)");
            ASSERT_FALSE(sheet.rows.empty());
            EXPECT_EQ(sheet.rows[0][0], "s:Store Name");
            for (std::size_t r = 1; r < sheet.rows.size(); ++r, ++row) {
                const auto& cells = sheet.rows[r];
                if (row % 10 == 3) {
                    EXPECT_EQ(cells, std::vector<std::string>(4, "")) << "row " << row;
                    continue;
                }
                EXPECT_EQ(cells[0], "s:Store " + std::to_string(row));
                const double amount = b.df_cleaned.columns[1].values()[row];
                ASSERT_EQ(cells[1].substr(0, 2), "n:");
                EXPECT_EQ(std::strtod(cells[1].c_str() + 2, nullptr), amount) << cells[1];
                EXPECT_EQ(cells[3], std::string("s:a\0b\x01<&>", 9));
            }
        }
        // A sheet's rows without cells at its end are left out: count up to the last row read.
        EXPECT_LE(row, rows);
        EXPECT_GE(row + 1, rows);
    }
}

// A sheet written in pieces, with the pieces' places, checked in parallel; then damage that only
// the piece check can see.
TEST(parallel_export, the_check_of_the_pieces_finds_a_changed_byte_a_wrong_border_and_a_changed_number) {
    const result_bundle b = awkward_bundle(500);
    sheet_part part;
    part.name = "Raw_Cleaned";
    part.table = &b.df_cleaned;
    part.rows = b.df_cleaned.row_count();
    part.shortenable.assign(b.df_cleaned.column_count(), false);

    temp_folder folder;
    const std::string path = folder.file("pieces.xlsx");
    packed_sheet packed;
    {
        zip_package zip(path, false);
        zip.add("[Content_Types].xml", content_types_xml(1));
        packed = pack_sheet(part, measure_sheet(part), true, zip, worksheet_part_name(0), {3, 16, 1}, nullptr);
        zip.add("xl/workbook.xml", workbook_xml({part.name}));
        zip.finish();
    }
    ASSERT_GT(packed.pieces.size(), 30u);
    const std::vector<expected_sheet> sheets = {
        {part.name, packed.rows, packed.last_row, &b.df_cleaned, 0, part.rows}};
    auto check = [&](const std::string& file, const std::vector<piece_span>& pieces) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct closer {
            int fd;
            ~closer() { ::close(fd); }
        } close_fd{fd};
        check_workbook(fd, sheets, {pieces}, nullptr);
    };
    EXPECT_NO_THROW(check(path, packed.pieces));

    // One byte in the middle of the sheet's data.
    std::string bytes = file_bytes(path);
    const std::size_t middle = bytes.find("xl/worksheets/sheet1.xml") + 30 + packed.pieces[20].packed_offset + 3;
    bytes[middle] = static_cast<char>(bytes[middle] ^ 0x20);
    write_file(folder.file("flipped.xlsx"), bytes);
    EXPECT_THROW(check(folder.file("flipped.xlsx"), packed.pieces), export_error);

    // Two pieces' border moved: each piece no longer ends where a stream can.
    std::vector<piece_span> shifted = packed.pieces;
    shifted[10].packed_size -= 1;
    shifted[11].packed_offset -= 1;
    shifted[11].packed_size += 1;
    try {
        check(path, shifted);
        ADD_FAILURE() << "a wrong border passed";
    } catch (const export_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("failed its check"));
    }

    // The rows of two pieces swapped in the account: their numbers are not where they should be.
    std::vector<piece_span> swapped = packed.pieces;
    std::swap(swapped[5].first_data_row, swapped[6].first_data_row);
    EXPECT_THROW(check(path, swapped), export_error);

    // A number of the table that differs from the one written, in the last piece of rows.
    result_bundle changed = b;
    std::vector<double> values = changed.df_cleaned.columns[2].values();
    values[part.rows - 2] += 1;
    changed.df_cleaned.columns[2] = column::numbers(values);
    const std::vector<expected_sheet> changed_sheets = {
        {part.name, packed.rows, packed.last_row, &changed.df_cleaned, 0, part.rows}};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    try {
        check_workbook(fd, changed_sheets, {packed.pieces}, nullptr);
        ADD_FAILURE() << "a changed number passed";
    } catch (const export_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("cell C" + std::to_string(part.rows) + " reads back as '"));
    }
    ::close(fd);
}

// A cancel at the start of each stage, and one in the middle of the large sheet's blocks: the
// export stops with work_cancelled, the old workbook stays, and neither the target's folder nor
// the temporary folder keeps anything.
TEST(parallel_export, a_cancel_in_each_stage_leaves_the_old_workbook_and_nothing_else) {
    class cancel_at : public work_progress {
    public:
        cancel_at(std::string stage, std::uint64_t after_rows) : stage_(std::move(stage)), after_rows_(after_rows) {}
        void begin_stage(std::string name, std::uint64_t total) override {
            at_stage_ = name == stage_;
            work_progress::begin_stage(std::move(name), total);
            if (at_stage_ && after_rows_ == 0) request_cancel();
        }
        // The large sheet is cancelled from another thread once some of its rows are stored.
        bool waits_for_rows() const { return at_stage_ && after_rows_ > 0; }
        std::uint64_t after_rows() const { return after_rows_; }

    private:
        std::string stage_;
        std::uint64_t after_rows_;
        std::atomic<bool> at_stage_{false};
    };

    const result_bundle b = awkward_bundle(60'000);
    const struct {
        const char* stage;
        std::uint64_t after_rows;
    } cases[] = {
        {"Preparing the export", 0},
        {"Writing sheet 1 of 4: Store_Summary", 0},
        {"Writing sheet 4 of 4: Raw_Cleaned", 0},
        {"Writing sheet 4 of 4: Raw_Cleaned", 20'000},
        {"Packing the workbook", 0},
        {"Checking the workbook", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + " after " + std::to_string(c.after_rows) + " rows");
        temp_folder folder;
        const std::string tmp = folder.file("tmp");
        std::filesystem::create_directory(tmp);
        env_setting tmpdir("TMPDIR", tmp);
        const std::string path = folder.file("report.xlsx");
        write_workbook(generated_bundle(2), path);
        const std::string old_bytes = file_bytes(path);

        cancel_at progress(c.stage, c.after_rows);
        std::atomic<bool> finished{false};
        std::thread watcher([&] {
            while (!finished) {
                if (progress.waits_for_rows() && progress.read().done >= progress.after_rows()) {
                    progress.request_cancel();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
        EXPECT_THROW(workbook_detail::write_workbook(b, path, settings(2, 1000), &progress), work_cancelled);
        finished = true;
        watcher.join();
        EXPECT_EQ(progress.read().stage, c.stage);
        EXPECT_TRUE(file_bytes(path) == old_bytes);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"report.xlsx", "tmp"}));
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
    }
}

// Two texts too long for a cell, in different blocks: whatever thread meets one first, the
// export names the first in the sheet, as one thread would, and leaves nothing behind.
TEST(parallel_export, a_failing_block_fails_with_the_first_bad_cell_in_order_on_any_number_of_threads) {
    texts long_texts(400, std::string("ok"));
    long_texts[390] = std::string(40'000, 'x');
    long_texts[250] = std::string(40'000, 'y');
    result_bundle b = generated_bundle(3);
    b.df_cleaned = table_of({{"Text", column::from_texts(long_texts)}});
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        temp_folder folder;
        const std::string path = folder.file("report.xlsx");
        try {
            workbook_detail::write_workbook(b, path, settings(threads, 10));
            ADD_FAILURE() << "the export did not fail";
        } catch (const export_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("the sheet \"Raw_Cleaned\", cell A252: the text is longer"));
        }
        EXPECT_TRUE(folder.entries().empty());
    }
}

}  // namespace
}  // namespace vantoro::testing
