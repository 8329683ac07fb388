// Another user who can write in the target's folder swaps the staged file back and forth with a
// link of theirs (renameat2 RENAME_EXCHANGE, as fast as the machine allows) while the file is
// put in place. Whatever moment the swaps hit, the target ends holding the old file or the new
// one (or, where there was no old file, nothing), never the other user's link, and no file
// outside the folder changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "export/staged_file.h"
#include "export/workbook_writer.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::HasSubstr;

// Whether this file system exchanges names (tmpfs, ext4, btrfs and xfs do; some others do not).
bool exchanges_names(const temp_folder& folder) {
    write_file(folder.file("probe-a"), "a");
    write_file(folder.file("probe-b"), "b");
    const bool works = ::renameat2(AT_FDCWD, folder.file("probe-a").c_str(), AT_FDCWD,
                                   folder.file("probe-b").c_str(), RENAME_EXCHANGE) == 0;
    fs::remove(folder.file("probe-a"));
    fs::remove(folder.file("probe-b"));
    return works;
}

TEST(rename_race, swapping_the_staged_file_back_and_forth_never_leaves_the_link_at_the_target) {
    temp_folder root;
    if (!exchanges_names(root)) GTEST_SKIP() << "this file system cannot exchange names; the swapping attack was not run";
    const std::string folder = root.file("shared");
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    const std::string victim = root.file("secret");
    write_file(victim, "nobody else's business");
    const std::string target = folder + "/book.xlsx";
    const std::string bait = folder + "/bait";

    constexpr int rounds = 300;
    int kept_old = 0;
    int took_new = 0;
    int emptied = 0;
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every other round saves to a free name, the others replace a file.
        const bool replacing = round % 2 == 0;
        const std::string old_bytes = "old " + std::to_string(round);
        const std::string new_bytes = "new " + std::to_string(round);
        if (replacing) write_file(target, old_bytes);
        {
            staged_file file(target);
            file.write(new_bytes);
            fs::create_symlink(victim, bait);
            const std::string staged = folder + "/" + file.staged_name();
            std::atomic<bool> stop{false};
            std::thread attacker([&] {
                while (!stop.load(std::memory_order_relaxed))
                    ::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, bait.c_str(), RENAME_EXCHANGE);
            });
            try {
                file.commit();
            } catch (const export_error& e) {
                ++refused;
                EXPECT_THAT(e.what(), HasSubstr("was changed by someone else during the export"));
            }
            stop = true;
            attacker.join();
        }
        const fs::file_status at_target = fs::symlink_status(target);
        if (at_target.type() == fs::file_type::not_found) {
            // The old file is never lost to the swaps: the rename exchanged it with the new one.
            EXPECT_FALSE(replacing) << "the old file is gone";
            ++emptied;
        } else {
            ASSERT_EQ(at_target.type(), fs::file_type::regular) << "the other user's link is at the target";
            const std::string bytes = file_bytes(target);
            if (replacing) EXPECT_THAT(bytes, AnyOf(old_bytes, new_bytes));
            else EXPECT_EQ(bytes, new_bytes);
            (bytes == new_bytes ? took_new : kept_old) += 1;
        }
        ASSERT_EQ(file_bytes(victim), "nobody else's business");
        // The next round starts from a clean folder.
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
    }
    std::cout << "  " << rounds << " saves under attack: " << refused << " refused; the target then held the new file "
              << took_new << " times, the old one " << kept_old << " times, nothing " << emptied << " times\n";
}

}  // namespace
}  // namespace vantoro::testing
