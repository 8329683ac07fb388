// A report that another program changes while it is read fails with a sentence instead of
// loading a cut or mixed table, and a file with a hole of NUL bytes stops at the hole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "processing/result_bundle.h"
#include "tests/processing/bundle_loading.h"
#include "tests/processing/peak_memory.h"
#include "tests/processing/temp_file.h"

namespace vantoro {
namespace {

using ::testing::HasSubstr;
using testing_support::known_header;
using testing_support::peak_growth_mb;
using testing_support::temp_file;

std::string report_of_rows(int rows) {
    std::string text = known_header;
    for (int i = 0; i < rows; ++i) text += "Store " + std::to_string(i % 50) + ",US,Stream,3,678.5,2024-01\n";
    return text;
}

// Runs `change` on the file as the reading of its bytes begins: after the reader has looked at
// the file, before it has read it.
class changing_progress : public work_progress {
public:
    explicit changing_progress(std::function<void()> change) : change_(std::move(change)) {}
    void begin_stage(std::string name, std::uint64_t total) override {
        if (name == "Reading" && change_) std::exchange(change_, nullptr)();
        work_progress::begin_stage(std::move(name), total);
    }

private:
    std::function<void()> change_;
};

std::string failure_while(const std::string& path, const std::function<void()>& change) {
    changing_progress progress(change);
    try {
        process_file(path, std::nullopt, &progress);
    } catch (const processing_error& e) {
        return e.what();
    }
    return "";
}

TEST(changing_file, a_file_changed_while_read_fails_with_a_sentence) {
    const std::string text = report_of_rows(2000);
    struct Case { const char* name; std::function<void(const std::string&)> change; };
    const Case cases[] = {
        {"grown", [](const std::string& p) { std::ofstream(p, std::ios::app) << "Late,US,Stream,1,2,2024-01\n"; }},
        {"shrunk", [&](const std::string& p) { std::filesystem::resize_file(p, text.size() / 3); }},
        {"rewritten in place with as many bytes",
         [&](const std::string& p) {
             std::string other = text;
             other[known_header.size()] = 'X';
             ::usleep(2000);  // a later modification time, whatever the file system's resolution
             std::fstream(p, std::ios::in | std::ios::out | std::ios::binary) << other;
         }},
        {"replaced by another file",
         [&](const std::string& p) {
             const std::string other = p + ".new";
             std::ofstream(other, std::ios::binary) << text;
             std::filesystem::rename(other, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp_file file(text);
        EXPECT_EQ(failure_while(file.path(), [&] { c.change(file.path()); }),
                  "The file changed while it was being read; load it again.");
    }
    // Unchanged, the same report loads.
    temp_file file(text);
    EXPECT_EQ(failure_while(file.path(), [] {}), "");
}

// A run of NUL bytes is refused at its first byte, with the same message whether the file is
// read in one pass or in parts on two threads: wherever the run lies against the parts' border,
// and when a later part meets a run before an earlier part meets its own.
TEST(changing_file, a_run_of_nul_bytes_is_refused_alike_on_one_and_on_two_threads) {
    // Over 32 MB, so that two threads each read a part of 16 MB or more of their own.
    const std::string rows = report_of_rows(1000000);
    ASSERT_GE(rows.size(), std::size_t{32} << 20);
    const std::size_t border = rows.size() / 2;
    struct run_case {
        const char* what;
        std::vector<std::pair<std::size_t, std::size_t>> runs;  // start, length
        std::size_t refused_at;
    };
    const run_case cases[] = {
        {"across the border", {{border - 3000, 6000}}, border - 3000},
        {"from the border", {{border, 6000}}, border},
        {"ending at the border", {{border - 6000, 6000}}, border - 6000},
        {"after the border", {{border + 100000, 6000}}, border + 100000},
        {"one in each part", {{1000000, 5000}, {border + 10, 5000}}, 1000000},
        {"two short halves of one run", {{border - 4000, 8000}}, border - 4000},
    };
    for (const run_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = rows;
        for (auto [start, length] : c.runs) text.replace(start, length, std::string(length, '\0'));
        temp_file file(text);
        std::vector<std::string> messages;
        for (std::size_t threads : {1, 2}) {
            load_options options;
            options.threads = threads;
            try {
                process_file(file.path(), options);
                messages.push_back("loaded");
            } catch (const processing_error& e) {
                messages.push_back(e.what());
            }
        }
        EXPECT_THAT(messages[0], HasSubstr("NUL bytes in a row from byte offset " + std::to_string(c.refused_at) + ":"));
        EXPECT_EQ(messages[1], messages[0]);
    }
}

TEST(changing_file, a_hole_of_nul_bytes_stops_the_read_at_its_offset) {
    // A valid start and then a 1 GB hole (a sparse file: it takes no disk): the read stops at
    // the hole instead of reading a gigabyte of nothing.
    const std::string text = report_of_rows(1000);
    temp_file sparse(text);
    ASSERT_EQ(::truncate(sparse.path().c_str(), off_t{1} << 30), 0);
    std::string message;
    const double growth = peak_growth_mb([&] {
        try {
            process_file(sparse.path());
        } catch (const processing_error& e) {
            message = e.what();
        }
    });
    EXPECT_THAT(message, HasSubstr("NUL bytes in a row from byte offset " + std::to_string(text.size())));
    EXPECT_THAT(message, HasSubstr("it is damaged or not a text report"));
    EXPECT_LT(growth, 64.0) << "MB of peak memory for a refusal";

    // A few NUL bytes inside a field are text.
    temp_file few(known_header + "A" + std::string(3, '\0') + "B,US,S,1,2,2024-01\n" + report_of_rows(100).substr(known_header.size()));
    EXPECT_EQ(process_file(few.path()).df_cleaned.row_count(), 101u);
}

}  // namespace
}  // namespace vantoro
