// A report that another program changes while it is read fails with a sentence instead of
// loading a cut or mixed table, and a file with a hole of NUL bytes stops at the hole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "processing/result_bundle.h"
#include "tests/processing/peak_memory.h"
#include "tests/processing/temp_file.h"

namespace vantoro {
namespace {

using ::testing::HasSubstr;
using testing_support::peak_growth_mb;
using testing_support::temp_file;

const std::string header = "Store Name,Sales Region,Sales Type,Units of Sold,Final Royalty,Sales Period\n";

std::string report_of_rows(int rows) {
    std::string text = header;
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
             other[header.size()] = 'X';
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
    temp_file few(header + "A" + std::string(3, '\0') + "B,US,S,1,2,2024-01\n" + report_of_rows(100).substr(header.size()));
    EXPECT_EQ(process_file(few.path()).df_cleaned.row_count(), 101u);
}

}  // namespace
}  // namespace vantoro
