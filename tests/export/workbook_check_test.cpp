// The check of a finished workbook finds every kind of damage that would otherwise replace a
// good workbook with a bad one; and progress and cancellation of a whole export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "export/workbook_check.h"
#include "export/workbook_writer.h"
#include "export/workbook_writer_internal.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

using ::testing::HasSubstr;

// Rewrites member `member` of the workbook at `in` with python's zipfile, through `expression`
// on its bytes `data` (a valid zip with consistent checksums: only our content check can tell);
// an expression giving None leaves the member out.
void rewrite_member(const std::string& in, const std::string& out, const std::string& member,
                    const std::string& expression) {
    const std::string script =
        "import sys, zipfile\n"
        "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)\n"
        "for info in src.infolist():\n"
        "    data = src.read(info.filename)\n"
        "    if info.filename == sys.argv[3]: data = " + expression + "\n"
        "    if data is not None: dst.writestr(info.filename, data)\n"
        "dst.close()\n";
    const std::string script_path = in + ".py";
    write_file(script_path, script);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script_path + "' '" + in + "' '" + out + "' '" + member + "'").c_str()), 0);
}

TEST(workbook_check, every_kind_of_damage_is_found) {
    temp_folder folder;
    const std::string good = folder.file("good.xlsx");
    write_workbook(generated_bundle(50), good);
    const std::vector<expected_sheet> sheets = {
        {"Store_Summary", 51, 51}, {"Detail_Extended", 51, 51}, {"Region_Summary", 51, 51}, {"Raw_Cleaned", 51, 51}};
    EXPECT_NO_THROW(check_workbook(good, sheets, nullptr));

    const std::string bytes = file_bytes(good);
    const std::string sheet4 = "xl/worksheets/sheet4.xml";
    struct damage {
        const char* name;
        std::function<void(const std::string& path)> make;
        const char* found;
    };
    const std::vector<damage> damages = {
        {"a sheet cut off in its rows", [&](const std::string& p) { rewrite_member(good, p, sheet4, "data[:len(data) // 2]"); },
         "the sheet \"Raw_Cleaned\" is cut off after"},
        {"a sheet cut off after its last row",
         [&](const std::string& p) { rewrite_member(good, p, sheet4, "data[:data.rindex(b'</sheetData>')]"); },
         "is cut off after 51 rows"},
        {"a whole sheet that lost its last rows",
         [&](const std::string& p) {
             rewrite_member(good, p, sheet4,
                            "data[:data.index(b'<row r=\"40\"')] + data[data.index(b'</sheetData>'):]");
         },
         "the sheet \"Raw_Cleaned\" has 39 rows ending at row 39 instead of 51 ending at row 51"},
        {"rows out of order",
         [&](const std::string& p) { rewrite_member(good, p, sheet4, "data.replace(b'<row r=\"7\"', b'<row r=\"3\"')"); },
         "has rows out of order"},
        {"a missing sheet", [&](const std::string& p) { rewrite_member(good, p, sheet4, "None"); },
         "the sheet \"Raw_Cleaned\" is missing (no xl/worksheets/sheet4.xml)"},
        {"a file cut in half", [&](const std::string& p) { write_file(p, bytes.substr(0, bytes.size() / 2)); },
         "the zip directory's end record is missing"},
        {"a flipped byte in the packed data",
         [&](const std::string& p) {
             std::string flipped = bytes;
             flipped[bytes.find("xl/worksheets/sheet4.xml") + 40] ^= 0x55;
             write_file(p, flipped);
         },
         "the member 'xl/worksheets/sheet4.xml'"},
        {"an empty file", [&](const std::string& p) { write_file(p, ""); }, "too short to be a zip file"},
    };
    for (const damage& d : damages) {
        SCOPED_TRACE(d.name);
        const std::string path = folder.file("damaged.xlsx");
        d.make(path);
        try {
            check_workbook(path, sheets, nullptr);
            ADD_FAILURE() << "the damage was not found";
        } catch (const export_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("the written workbook failed its check: "));
            EXPECT_THAT(e.what(), HasSubstr(d.found));
        }
    }
}

// Each number is compared as the double it parses to, bit for bit: another text of the same
// double passes, a neighbouring double or a lost cell does not.
TEST(workbook_check, a_number_that_reads_back_as_another_double_is_found) {
    temp_folder folder;
    const std::string good = folder.file("good.xlsx");
    const result_bundle b = generated_bundle(50);
    write_workbook(b, good);
    const std::vector<expected_sheet> sheets = {{"Store_Summary", 51, 51, &b.store_summary, 0, 50},
                                                {"Detail_Extended", 51, 51, &b.detail_ext, 0, 50},
                                                {"Region_Summary", 51, 51, &b.region, 0, 50},
                                                {"Raw_Cleaned", 51, 51, &b.df_cleaned, 0, 50}};
    EXPECT_NO_THROW(check_workbook(good, sheets, nullptr));

    const std::string sheet1 = "xl/worksheets/sheet1.xml";
    struct change {
        const char* name;
        const char* expression;  // on the bytes `data` of the first sheet
        const char* found;       // empty: the check passes
    };
    const std::vector<change> changes = {
        {"the same double in other digits", "data.replace(b'<v>0.45</v>', b'<v>4.500e-1</v>', 1)", ""},
        {"the next double", "data.replace(b'<v>0.45</v>', b'<v>0.45000000000000007</v>', 1)",
         "the sheet \"Store_Summary\", cell E2 reads back as '0.45000000000000007' instead of 0.45"},
        {"16 digits of a 17-digit number", "data.replace(b'<v>0.45</v>', b'<v>0.4500000000000001</v>', 1)",
         "cell E2 reads back as '0.4500000000000001' instead of 0.45"},
        {"negative zero for zero", "data.replace(b'<c r=\"B2\"><v>0</v>', b'<c r=\"B2\"><v>-0</v>', 1)",
         "cell B2 reads back as '-0' instead of 0"},
        {"not a number", "data.replace(b'<v>0.45</v>', b'<v>x</v>', 1)", "cell E2 reads back as 'x'"},
        {"a lost number cell", "data.replace(b'<c r=\"F51\"><v>0.55</v></c>', b'', 1)",
         "the sheet \"Store_Summary\" has fewer number cells than were written"},
        {"an extra number cell", "data.replace(b'</row></sheetData>', b'<c r=\"H51\"><v>1</v></c></row></sheetData>', 1)",
         "the sheet \"Store_Summary\" has more number cells than were written"},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("changed.xlsx");
        rewrite_member(good, path, sheet1, c.expression);
        ASSERT_NE(file_bytes(path), file_bytes(good));
        if (*c.found == '\0') {
            EXPECT_NO_THROW(check_workbook(path, sheets, nullptr));
            continue;
        }
        try {
            check_workbook(path, sheets, nullptr);
            ADD_FAILURE() << "the change was not found";
        } catch (const export_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("the written workbook failed its check: "));
            EXPECT_THAT(e.what(), HasSubstr(c.found));
        }
    }
}

// The ZIP64 form, which sheets of more than 3 GiB of XML get, passes the same check.
TEST(workbook_check, a_zip64_workbook_is_checked_like_any_other) {
    temp_folder folder;
    const std::string path = folder.file("zip64.xlsx");
    workbook_detail::write_workbook(generated_bundle(20), path, {.zip64_above_bytes = 0});
    EXPECT_EQ(read_back(path).sheets[3].rows.size(), 21u);
}

TEST(export_progress, every_row_is_counted_and_the_last_stage_is_the_check) {
    work_progress progress;
    temp_folder folder;
    write_workbook(generated_bundle(10000), folder.file("p.xlsx"), &progress);
    const work_progress::snapshot end = progress.read();
    EXPECT_EQ(end.stage, "Checking the workbook");
    EXPECT_EQ(end.total, 4u * 10001u);
    EXPECT_EQ(end.done, end.total);
}

// A cancel while the rows are written (seen through the stage a watcher reads) or before the
// export starts leaves the old workbook and no temporary file.
TEST(export_progress, a_cancel_keeps_the_old_workbook_and_leaves_nothing_behind) {
    temp_folder folder;
    const std::string path = folder.file("report.xlsx");
    write_workbook(generated_bundle(2), path);
    const std::string old_bytes = file_bytes(path);
    const result_bundle big = generated_bundle(300000);

    for (bool before_start : {true, false}) {
        SCOPED_TRACE(before_start ? "cancelled before the start" : "cancelled while writing Raw_Cleaned");
        work_progress progress;
        if (before_start) progress.request_cancel();
        std::atomic<bool> finished{false};
        std::thread watcher([&] {
            while (!finished && !before_start) {
                const work_progress::snapshot s = progress.read();
                if (s.stage == "Writing sheet 4 of 4: Raw_Cleaned" && s.done > 0) {
                    progress.request_cancel();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        EXPECT_THROW(write_workbook(big, path, &progress), work_cancelled);
        finished = true;
        watcher.join();
        EXPECT_TRUE(file_bytes(path) == old_bytes);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"report.xlsx"});
    }
}

// The library cannot be stopped while it packs: a cancel asked for then is acted on as soon as
// it returns. The packed workbook is dropped unchecked and uncopied: the old workbook stays, and
// neither the target's folder nor the temporary folder keeps anything.
TEST(export_progress, a_cancel_while_packing_drops_the_packed_workbook_when_the_library_returns) {
    class cancel_when_packing : public work_progress {
    public:
        void begin_stage(std::string name, std::uint64_t total) override {
            const bool packing = name == "Packing the workbook";
            work_progress::begin_stage(std::move(name), total);
            if (packing) request_cancel();
        }
    };
    temp_folder folder;
    const std::string tmp = folder.file("tmp");
    std::filesystem::create_directory(tmp);
    env_setting tmpdir("TMPDIR", tmp);
    const std::string path = folder.file("report.xlsx");
    write_workbook(generated_bundle(2), path);
    const std::string old_bytes = file_bytes(path);

    cancel_when_packing progress;
    EXPECT_THROW(write_workbook(generated_bundle(20000), path, &progress), work_cancelled);
    EXPECT_EQ(progress.read().stage, "Packing the workbook");  // no check, no copy began
    EXPECT_TRUE(file_bytes(path) == old_bytes);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"report.xlsx", "tmp"}));
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

}  // namespace
}  // namespace vantoro::testing
