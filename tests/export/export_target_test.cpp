// What may stand at the export's path: only a regular file is replaced; anything else is
// refused with its kind named, and a link keeps pointing where it pointed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "export/leftover_files.h"
#include "export/scratch_space.h"
#include "export/staged_file.h"
#include "export/workbook_writer.h"
#include "export/workbook_writer_internal.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

bool make_socket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);  // the socket file stays
    return bound;
}

TEST(export_target, anything_but_a_regular_file_is_refused_and_left_as_it_was) {
    struct kind {
        const char* name;
        // Makes the thing at the path; false when this machine does not allow it.
        std::function<bool(const std::string&)> make;
        fs::file_type type;
        const char* reason;
    };
    const std::vector<kind> kinds = {
        {"named pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, fs::file_type::fifo,
         "the path names a named pipe (FIFO), not a regular file"},
        // The same device as /dev/null; creating it needs root.
        {"device", [](const std::string& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         fs::file_type::character, "the path names a device, not a regular file"},
        {"socket", make_socket, fs::file_type::socket, "the path names a socket, not a regular file"},
        {"folder", [](const std::string& p) { return fs::create_directory(p); }, fs::file_type::directory,
         "the path names a folder, not a file"},
    };
    for (const kind& k : kinds) {
        SCOPED_TRACE(k.name);
        temp_folder folder;
        const std::string path = folder.file("report.xlsx");
        if (!k.make(path)) {
            std::cout << "  skipped the " << k.name << " case: cannot create one here (needs root)\n";
            continue;
        }
        for (const std::string& target : {path, folder.file("link.xlsx")}) {
            if (target != path) fs::create_symlink("report.xlsx", target);
            try {
                write_workbook(generated_bundle(2), target);
                ADD_FAILURE() << "no failure for " << target;
            } catch (const export_error& e) {
                EXPECT_THAT(e.what(), HasSubstr(k.reason));
            }
            EXPECT_EQ(fs::symlink_status(path).type(), k.type);
        }
        EXPECT_THAT(folder.entries(), ElementsAre("link.xlsx", "report.xlsx"));
    }
}

TEST(export_target, a_link_to_nothing_gets_its_file_created_and_stays_a_link) {
    temp_folder folder;
    fs::create_directory(folder.file("real"));
    fs::create_symlink("real/made.xlsx", folder.file("dangling.xlsx"));
    fs::create_symlink("dangling.xlsx", folder.file("chain.xlsx"));
    write_workbook(generated_bundle(2), folder.file("chain.xlsx"));

    EXPECT_TRUE(fs::is_symlink(folder.file("chain.xlsx")));
    EXPECT_TRUE(fs::is_symlink(folder.file("dangling.xlsx")));
    EXPECT_TRUE(fs::is_regular_file(folder.file("real/made.xlsx")));
    EXPECT_EQ(read_back(folder.file("chain.xlsx")).sheets.size(), 4u);

    // A link whose file would go in a folder that does not exist is refused, and stays.
    fs::create_symlink("nowhere/x.xlsx", folder.file("broken.xlsx"));
    EXPECT_THROW(write_workbook(generated_bundle(2), folder.file("broken.xlsx")), export_error);
    EXPECT_TRUE(fs::is_symlink(folder.file("broken.xlsx")));
    // A loop of links is refused.
    fs::create_symlink("loop_b.xlsx", folder.file("loop_a.xlsx"));
    fs::create_symlink("loop_a.xlsx", folder.file("loop_b.xlsx"));
    EXPECT_THROW(write_workbook(generated_bundle(2), folder.file("loop_a.xlsx")), export_error);
    EXPECT_THAT(folder.entries(), ElementsAre("broken.xlsx", "chain.xlsx", "dangling.xlsx", "loop_a.xlsx",
                                              "loop_b.xlsx", "real"));
}

TEST(export_target, setuid_and_setgid_bits_of_a_replaced_file_are_not_copied) {
    temp_folder folder;
    const std::string path = folder.file("report.xlsx");
    write_file(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 06750), 0);
    write_workbook(generated_bundle(2), path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// A process id that surely belongs to no process: a child that has ended and been reaped.
long unused_pid() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A staged file that nobody holds locked is a killed export's leftover, whatever process id its
// name carries: an export in another PID namespace names itself by an id that means another
// process here, or none, and an export in another thread of this process carries this one's.
// Those hold their files locked and keep them; the leftovers of this target go.
TEST(export_target, temporary_files_of_killed_exports_of_the_same_target_are_removed) {
    temp_folder folder;
    const std::string dead = staged_file_name("report.xlsx", unused_pid(), 0xabc);
    const std::string living_pid = staged_file_name("report.xlsx", ::getppid(), 0xabc);
    const std::string other_namespace = staged_file_name("report.xlsx", unused_pid(), 0xdef);
    const std::string other_thread = staged_file_name("report.xlsx", ::getpid(), 0xabc);
    const std::string other_target = staged_file_name("other.xlsx", unused_pid(), 0xabc);
    for (const auto& name : {dead, living_pid, other_namespace, other_thread, other_target,
                             std::string(".report.xlsx.unrelated.tmp")})
        write_file(folder.file(name), "left over");
    fs::create_directory(folder.file(staged_file_name("report.xlsx", unused_pid(), 0x123)));  // not a file
    const held_lock running_elsewhere(folder.file(other_namespace));
    const held_lock running_here(folder.file(other_thread));

    write_workbook(generated_bundle(2), folder.file("report.xlsx"));

    const std::vector<std::string> entries = folder.entries();
    for (const auto& name : {dead, living_pid}) EXPECT_EQ(std::count(entries.begin(), entries.end(), name), 0) << name;
    for (const auto& name : {other_namespace, other_thread, other_target, std::string(".report.xlsx.unrelated.tmp")})
        EXPECT_EQ(std::count(entries.begin(), entries.end(), name), 1) << name;
    EXPECT_EQ(entries.size(), 6u);  // the four kept files, the folder, and the workbook
}

// The workbook library writes in a private folder (mode 0700) made in a place that no other user
// can change: TMPDIR when it is one, else the target's folder when that is one, else the user's
// cache folder. A place open to other users (writable by them without the sticky bit) is passed
// over, since they could rename the private folder and put their own in its place.
TEST(export_target, the_private_folder_goes_where_no_other_user_can_change_it) {
    temp_folder folder;
    const auto folder_with_mode = [&](const std::string& name, mode_t mode) {
        fs::create_directory(folder.file(name));
        ::chmod(folder.file(name).c_str(), mode);
        return folder.file(name);
    };
    const std::string closed_target = folder_with_mode("target", 0755);
    const std::string open_target = folder_with_mode("open_target", 0777);
    const std::string scratch = folder_with_mode("scratch", 0755);
    const std::string sticky = folder_with_mode("sticky", 01777);
    const std::string open = folder_with_mode("open", 0777);
    const std::string cache = folder.file("cache");  // made by the export
    write_file(folder.file("plain_file"), "x");
    struct setting {
        const char* name;
        std::optional<std::string> tmpdir;
        std::string target_folder;
        std::string place;
    };
    const std::vector<setting> settings = {
        {"a usable folder", scratch, closed_target, scratch},
        {"not set", std::nullopt, closed_target, "/tmp"},
        {"empty", std::string(), closed_target, closed_target},
        {"a folder that does not exist", folder.file("missing"), closed_target, closed_target},
        {"a file", folder.file("plain_file"), closed_target, closed_target},
        {"a folder open to all", open, closed_target, closed_target},
        {"a sticky folder open to all", sticky, closed_target, sticky},
        {"unusable, target open to all", folder.file("missing"), open_target, cache},
    };
    env_setting cache_home("XDG_CACHE_HOME", cache);
    for (const setting& s : settings) {
        SCOPED_TRACE(s.name);
        env_setting env("TMPDIR", s.tmpdir);
        EXPECT_EQ(choose_scratch_folder(s.target_folder), s.place);
        const std::string path = s.target_folder + "/report.xlsx";
        std::string used;
        workbook_detail::write_workbook(generated_bundle(3), path, {}, nullptr,
                                        [&](workbook_detail::export_step step, const workbook_detail::export_files& f) {
                                            if (step != workbook_detail::export_step::staged) return;
                                            used = f.scratch_folder;
                                            EXPECT_EQ(fs::status(used).permissions(), fs::perms::owner_all);
                                        });
        EXPECT_EQ(fs::path(used).parent_path(), fs::path(s.place));
        EXPECT_FALSE(fs::exists(used)) << "the private folder stayed";
        EXPECT_EQ(read_back(path).sheets[3].rows.size(), 4u);
    }
    EXPECT_EQ(fs::status(cache).permissions(), fs::perms::owner_all);

    // With no such place at all, the export says so before it writes anything.
    env_setting env("TMPDIR", open);
    env_setting no_cache("XDG_CACHE_HOME", open);
    try {
        write_workbook(generated_bundle(3), open_target + "/refused.xlsx");
        ADD_FAILURE() << "no failure";
    } catch (const export_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("found no folder for temporary files that other users cannot change"));
    }
    EXPECT_THAT(folder_entries(open_target), ElementsAre("report.xlsx"));
}

TEST(export_target, a_staged_file_moved_away_before_the_rename_is_named_in_the_failure) {
    temp_folder folder;
    const std::string target = folder.file("book.xlsx");
    staged_file staged(target);
    const std::string name = staged.staged_name();
    ASSERT_FALSE(name.empty());
    try {
        staged.commit([&](replace_step step) {
            if (step == replace_step::before_rename) fs::rename(folder.file(name), folder.file("elsewhere"));
        });
        ADD_FAILURE() << "no failure";
    } catch (const export_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("the export's temporary file '" + name + "' was moved or replaced"));
    }
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace vantoro::testing
