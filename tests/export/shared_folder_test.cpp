// Exports into folders that other users can write to: whatever such a user changes in the folder
// while the export runs (a staged file swapped for a link, the target replaced right after the
// rename, a link planted as the target), no file outside the folder is written, truncated or
// removed, and the export says that the folder was changed. The workbook library writes only in a
// private folder; leftovers in those folders are cleaned.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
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
#include "export/workbook_writer.h"
#include "export/workbook_writer_internal.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using workbook_detail::export_files;
using workbook_detail::export_step;

// What a file looks like from outside: its bytes, permissions and identity.
struct file_state {
    std::string bytes;
    mode_t mode = 0;
    ino_t inode = 0;
    bool operator==(const file_state&) const = default;
};

file_state state_of(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {file_bytes(path), st.st_mode, st.st_ino};
}

// A folder anybody may write in, the old workbook in it, and a root-only file elsewhere: the
// situation of the attack, with the test playing the other user.
struct shared_folder {
    temp_folder root;
    std::string folder = root.file("shared");
    std::string target = folder + "/report.xlsx";
    std::string victim = root.file("outside/secret.xlsx");

    explicit shared_folder(mode_t mode = 0777) {
        fs::create_directory(folder);
        ::chmod(folder.c_str(), mode);
        fs::create_directory(root.file("outside"));
        write_file(victim, "only root may read or write this");
        ::chmod(victim.c_str(), 0600);
        write_workbook(generated_bundle(2), target);
    }
    std::string in_folder(const std::string& name) const { return folder + "/" + name; }
    std::vector<std::string> entries() const { return folder_entries(folder); }
};

// The other user's moves, made at one step of the export.
void swap_for_link(const std::string& path, const std::string& link_to) {
    fs::remove(path);
    fs::create_symlink(link_to, path);
}

// Asks for a cancel as soon as a stage whose name starts with `stage` begins, so that the work
// notices it at its next look.
class cancel_at_stage : public work_progress {
public:
    explicit cancel_at_stage(std::string stage) : stage_(std::move(stage)) {}
    void begin_stage(std::string name, std::uint64_t total) override {
        const bool cancel_now = name.rfind(stage_, 0) == 0;
        work_progress::begin_stage(std::move(name), total);
        if (cancel_now) request_cancel();
    }

private:
    std::string stage_;
};

TEST(shared_folder, a_staged_file_swapped_for_a_link_is_never_written_or_truncated_through) {
    result_bundle too_long = generated_bundle(3);
    too_long.df_cleaned.add_column("Long", column::from_texts({"ok", std::string(32768, 'x'), "ok"}));
    struct swap_case {
        const char* name;
        export_step when;
        const result_bundle* bundle;
        const char* cancel_at;  // a stage, or nullptr
        const char* message_part;
    };
    const result_bundle normal = generated_bundle(300);
    // The swap at the moment the library used to open the staged file by name, again just before
    // the rename, and before exports that fail or are cancelled afterwards (whose clean-up used to
    // truncate the staged file by name).
    const std::vector<swap_case> cases = {
        {"swapped when staged, export completes", export_step::staged, &normal, nullptr,
         "was changed by someone else during the export: the export's temporary file"},
        {"swapped just before the rename", export_step::before_replace, &normal, nullptr,
         "was changed by someone else during the export: the export's temporary file"},
        {"swapped when staged, export fails", export_step::staged, &too_long, nullptr,
         "the text is longer than the 32,767 characters a cell holds"},
        {"swapped when staged, export cancelled", export_step::staged, &normal, "Writing sheet 2", "Cancelled"},
    };
    for (const swap_case& c : cases) {
        SCOPED_TRACE(c.name);
        shared_folder s;
        const file_state victim_before = state_of(s.victim);
        const file_state target_before = state_of(s.target);
        std::string planted;
        auto hook = [&](export_step step, const export_files& files) {
            if (step == export_step::staged) {
                // The library writes elsewhere, in a folder of its own that nobody else can enter.
                EXPECT_THAT(files.scratch_folder, Not(StartsWith(s.folder)));
                struct stat scratch {};
                ASSERT_EQ(::lstat(files.scratch_folder.c_str(), &scratch), 0);
                EXPECT_EQ(scratch.st_mode & 07777, 0700u);
                EXPECT_EQ(scratch.st_uid, ::geteuid());
            }
            if (step != c.when) return;
            planted = s.in_folder(files.staged_name);
            swap_for_link(planted, s.victim);
        };
        cancel_at_stage progress(c.cancel_at ? c.cancel_at : "never");
        try {
            workbook_detail::write_workbook(*c.bundle, s.target, {}, &progress, hook);
            ADD_FAILURE() << "the export did not fail";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message_part));
        }
        EXPECT_EQ(state_of(s.victim), victim_before) << "the file outside the folder changed";
        EXPECT_EQ(state_of(s.target), target_before) << "the old workbook changed";
        // The planted link is the other user's: it stays, still pointing where it pointed.
        ASSERT_TRUE(fs::is_symlink(planted));
        EXPECT_EQ(fs::read_symlink(planted), s.victim);
        EXPECT_EQ(s.entries().size(), 2u);  // the old workbook and the planted link
    }
}

// A rename race: the other user replaces the staged file just before the rename, or the target
// just after it. The export then finds that the target is not its file and says so, puts the old
// workbook back, and touches neither the other user's file nor its own moved one.
TEST(shared_folder, the_target_must_be_the_very_file_written) {
    struct race {
        const char* name;
        export_step when;
        const char* message_part;
    };
    const race races[] = {
        {"staged file replaced by a regular file", export_step::before_replace,
         "the export's temporary file"},
        // The rename exchanged the names, so the old workbook is still at hand and goes back.
        {"target replaced right after the rename", export_step::replaced,
         "'report.xlsx' is not the file the export wrote"},
    };
    for (const race& r : races) {
        SCOPED_TRACE(r.name);
        shared_folder s;
        const file_state target_before = state_of(s.target);
        const std::string intruder = s.in_folder("intruder.xlsx");
        const std::string moved = s.in_folder("moved-away.xlsx");
        auto hook = [&](export_step step, const export_files& files) {
            if (step != r.when) return;
            write_file(intruder, "the other user's bytes");
            const std::string swapped = step == export_step::replaced ? s.target : s.in_folder(files.staged_name);
            fs::rename(swapped, moved);
            fs::rename(intruder, swapped);
        };
        try {
            workbook_detail::write_workbook(generated_bundle(3), s.target, {}, nullptr, hook);
            ADD_FAILURE() << "the export did not notice the swap";
        } catch (const export_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("the folder '" + fs::canonical(s.folder).string() +
                                            "' was changed by someone else during the export"));
            EXPECT_THAT(e.what(), HasSubstr(r.message_part));
        }
        EXPECT_EQ(state_of(s.target), target_before);
        // The export's own file, moved away by the other user, is no longer its to remove or
        // truncate: it stays whole.
        EXPECT_EQ(read_back(moved).sheets[3].rows.size(), 4u);
    }
}

std::optional<passwd> nobody() {
    const passwd* entry = ::getpwnam("nobody");
    if (!entry || entry->pw_uid == ::geteuid()) return std::nullopt;
    return *entry;
}

// Which links are followed: a link owned by another user is not, when the folder it stands in is
// open to others (they may write in it, sticky or not, or own it), so that nobody else chooses
// the file that the export replaces. The user's own links, and links in folders only the user
// and root control, are followed as before.
TEST(shared_folder, another_users_link_in_a_folder_open_to_others_is_refused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link another owner needs root; the link-owner cases were not run";
    const std::optional<passwd> other = nobody();
    if (!other) GTEST_SKIP() << "no user 'nobody' on this machine; the link-owner cases were not run";

    struct link_case {
        const char* name;
        mode_t folder_mode;
        bool folder_is_others;
        bool link_is_others;
        bool followed;
    };
    const link_case cases[] = {
        {"other's link, folder writable by all", 0777, false, true, false},
        {"other's link, sticky folder writable by all", 01777, false, true, false},
        {"other's link, folder of the other user", 0755, true, true, false},
        {"other's link, folder closed to others", 0755, false, true, true},
        {"own link, folder writable by all", 0777, false, false, true},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.name);
        shared_folder s(c.folder_mode);
        const std::string link = s.in_folder("book.xlsx");
        fs::create_symlink(s.victim, link);
        if (c.link_is_others) {
            ASSERT_EQ(::lchown(link.c_str(), other->pw_uid, other->pw_gid), 0);
        }
        if (c.folder_is_others) {
            ASSERT_EQ(::chown(s.folder.c_str(), other->pw_uid, other->pw_gid), 0);
        }
        const file_state victim_before = state_of(s.victim);

        if (c.followed) {
            write_workbook(generated_bundle(2), link);
            EXPECT_EQ(read_back(s.victim).sheets.size(), 4u);
        } else {
            try {
                write_workbook(generated_bundle(2), link);
                ADD_FAILURE() << "the link was followed";
            } catch (const export_error& e) {
                EXPECT_THAT(e.what(), HasSubstr("is a symbolic link owned by another user, in a folder that others "
                                                "can write to; it is not followed"));
            }
            EXPECT_EQ(state_of(s.victim), victim_before);
        }
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_THAT(s.entries(), ElementsAre("book.xlsx", "report.xlsx"));
    }

    // A chain is judged link by link: the user's own link to another user's one is refused too.
    shared_folder s;
    const std::string others = s.in_folder("book.xlsx");
    fs::create_symlink(s.victim, others);
    ASSERT_EQ(::lchown(others.c_str(), other->pw_uid, other->pw_gid), 0);
    const std::string own = s.root.file("mine.xlsx");
    fs::create_symlink(others, own);
    const file_state victim_before = state_of(s.victim);
    EXPECT_THROW(write_workbook(generated_bundle(2), own), export_error);
    EXPECT_EQ(state_of(s.victim), victim_before);
}

// A process id that surely belongs to no process: a child that has ended and been reaped.
long dead_pid() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// An export killed midway leaves its staged file beside the target and its private folder in the
// temporary folder; the next export removes both, by name only: links named like them, and links
// inside the folder, are never followed, and what they point to stays.
TEST(shared_folder, leftovers_of_a_killed_export_are_removed_without_following_links) {
    temp_folder folder;
    const std::string tmp = folder.file("tmp");
    const std::string target_folder = folder.file("target");
    fs::create_directory(tmp);
    fs::create_directory(target_folder);
    fs::create_directory(folder.file("elsewhere"));
    const std::string victim = folder.file("elsewhere/secret");
    write_file(victim, "keep me");
    const std::string target = target_folder + "/report.xlsx";
    env_setting tmpdir("TMPDIR", tmp);
    write_workbook(generated_bundle(2), target);

    // The killed export: stopped for good once its files exist.
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            workbook_detail::write_workbook(generated_bundle(2), target, {}, nullptr,
                                            [](export_step step, const export_files&) {
                                                if (step == export_step::staged) ::kill(::getpid(), SIGKILL);
                                            });
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> killed_scratch = folder_entries(tmp);
    ASSERT_EQ(killed_scratch.size(), 1u);
    ASSERT_EQ(folder_entries(target_folder).size(), 2u);  // the workbook and the staged file
    // What a killed export may leave in its folder, and a link there that leads outside.
    write_file(tmp + "/" + killed_scratch[0] + "/workbook.xlsx", "half packed");
    fs::create_symlink(victim, tmp + "/" + killed_scratch[0] + "/link");

    // Names like those of leftovers that are not to be removed: a folder in use (its export
    // holds it locked), a link and a file.
    const std::string alive = scratch_folder_name(dead_pid(), 0xabc);
    const std::string linked = scratch_folder_name(dead_pid(), 0xdef);
    const std::string plain_file = scratch_folder_name(dead_pid(), 0x123);
    const std::string staged_link = staged_file_name("report.xlsx", dead_pid(), 0x456);
    fs::create_directory(tmp + "/" + alive);
    const held_lock in_use(tmp + "/" + alive);
    fs::create_symlink(folder.file("elsewhere"), tmp + "/" + linked);
    write_file(tmp + "/" + plain_file, "not a folder");
    fs::create_symlink(victim, target_folder + "/" + staged_link);

    write_workbook(generated_bundle(3), target);

    std::vector<std::string> kept_scratch = {alive, linked, plain_file};
    std::sort(kept_scratch.begin(), kept_scratch.end());
    EXPECT_EQ(folder_entries(tmp), kept_scratch);
    EXPECT_THAT(folder_entries(target_folder), ElementsAre(staged_link, "report.xlsx"));
    EXPECT_EQ(file_bytes(victim), "keep me");
    EXPECT_THAT(folder_entries(folder.file("elsewhere")), ElementsAre("secret"));
    EXPECT_EQ(read_back(target).sheets[3].rows.size(), 4u);
}

// Runs `body` as the first process (id 1) of a new PID namespace, in a child of this process whose
// exit status is body's result (100: the namespace could not be made). Returns the child's id.
pid_t start_in_pid_namespace(const std::function<int()>& body) {
    const pid_t outer = ::fork();
    if (outer != 0) return outer;
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(100);
    const pid_t first = ::fork();
    if (first == 0) ::_exit(body());
    int status = 0;
    ::waitpid(first, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 101);
}

int exit_code(pid_t process) {
    int status = 0;
    ::waitpid(process, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two exports of the same target, each in a PID namespace of its own (two containers, say): the
// running one's staged file carries a process id that names nobody where the other runs, and
// stays all the same, since the running export holds it locked.
TEST(shared_folder, an_export_in_another_pid_namespace_is_not_taken_for_a_killed_one) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a PID namespace needs root; not run";
    temp_folder folder;
    const std::string target = folder.file("report.xlsx");
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    // The running export is the second process of its namespace: its staged file's name carries
    // the id 2, which names no process in a namespace of one.
    const pid_t running = start_in_pid_namespace([&] {
        const pid_t second = ::fork();
        if (second == 0) {
            try {
                workbook_detail::write_workbook(generated_bundle(2), target, {}, nullptr,
                                                [&](export_step step, const export_files&) {
                                                    if (step != export_step::staged) return;
                                                    char c = 'r';
                                                    (void)!::write(ready[1], &c, 1);
                                                    (void)!::read(go[0], &c, 1);
                                                });
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        return exit_code(second);
    });
    ::close(ready[1]);
    ::close(go[0]);
    char c = 0;
    if (::read(ready[0], &c, 1) != 1) {
        const int code = exit_code(running);
        ::close(ready[0]);
        ::close(go[1]);
        GTEST_SKIP() << "cannot make a PID namespace here (exit status " << code << "); not run";
    }
    const std::vector<std::string> staged = folder_entries(folder.path());
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_THAT(staged[0], HasSubstr(".export-2-"));

    // The other export, alone in its namespace, where no process 2 exists.
    const pid_t other = start_in_pid_namespace([&] {
        try {
            write_workbook(generated_bundle(3), target);
        } catch (...) {
            return 1;
        }
        return 0;
    });
    EXPECT_EQ(exit_code(other), 0) << "the other export failed";
    const std::vector<std::string> after = folder_entries(folder.path());
    EXPECT_EQ(std::count(after.begin(), after.end(), staged[0]), 1) << "the running export's staged file was removed";

    c = 'g';
    (void)!::write(go[1], &c, 1);
    ::close(go[1]);
    ::close(ready[0]);
    EXPECT_EQ(exit_code(running), 0) << "the running export failed";
    EXPECT_EQ(read_back(target).sheets[3].rows.size(), 3u);  // the running export's, which came last
    EXPECT_THAT(folder_entries(folder.path()), ElementsAre("report.xlsx"));
}

}  // namespace
}  // namespace vantoro::testing
