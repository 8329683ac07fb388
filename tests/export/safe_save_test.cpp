// Saving a file whole (what a chart's "Save as…" uses): the same rules as the workbook export's
// for what stands at the path, and what a replaced file keeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "export/safe_save.h"
#include "export/workbook_writer.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

const save_wording chart_words{.work = "the save", .content = "the chart"};

TEST(safe_save, a_replaced_file_keeps_its_mode_and_owner_and_a_link_keeps_pointing_at_it) {
    temp_folder folder;
    const std::string path = folder.file("private.png");
    write_file(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const passwd* other = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (other) ASSERT_EQ(::chown(path.c_str(), other->pw_uid, other->pw_gid), 0);
    else std::cout << "  the owner was not checked: giving a file another owner needs root and a user 'nobody'\n";

    save_whole_file(path, "new picture", chart_words);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (other) {
        EXPECT_EQ(st.st_uid, other->pw_uid);
    }
    EXPECT_EQ(file_bytes(path), "new picture");

    // The user's own link is followed: the file behind it is replaced, the link stays.
    fs::create_symlink("private.png", folder.file("link.png"));
    save_whole_file(folder.file("link.png"), "through the link", chart_words);
    EXPECT_TRUE(fs::is_symlink(folder.file("link.png")));
    EXPECT_EQ(file_bytes(path), "through the link");
    EXPECT_THAT(folder.entries(), ElementsAre("link.png", "private.png"));
}

// Another user's link in a folder open to others is not followed, at the file's name or a folder
// above it; the reason is worded for the save.
TEST(safe_save, another_users_link_in_a_folder_open_to_others_is_not_followed) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link another owner needs root; not run";
    const passwd* other = ::getpwnam("nobody");
    if (!other) GTEST_SKIP() << "no user 'nobody' on this machine; not run";
    temp_folder root;
    const std::string shared = root.file("shared");
    fs::create_directories(root.file("private/charts"));
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 0777);
    write_file(root.file("private/chart.png"), "private");
    write_file(root.file("private/charts/chart.png"), "private");
    const std::string at_name = shared + "/chart.png";
    const std::string folder_up = shared + "/charts";
    fs::create_symlink(root.file("private/chart.png"), at_name);
    fs::create_symlink(root.file("private/charts"), folder_up);
    for (const std::string& link : {at_name, folder_up}) {
        SCOPED_TRACE(link);
        ASSERT_EQ(::lchown(link.c_str(), other->pw_uid, other->pw_gid), 0);
    }
    for (const std::string& path : {at_name, folder_up + "/chart.png"}) {
        SCOPED_TRACE(path);
        try {
            save_whole_file(path, "new picture", chart_words);
            ADD_FAILURE() << "the link was followed";
        } catch (const export_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("is a symbolic link owned by another user, in a folder that others can "
                                            "write to; it is not followed, so that nobody else can choose which "
                                            "file the save replaces"));
        }
    }
    EXPECT_EQ(file_bytes(root.file("private/chart.png")), "private");
    EXPECT_EQ(file_bytes(root.file("private/charts/chart.png")), "private");
    EXPECT_THAT(folder_entries(root.file("private/charts")), ElementsAre("chart.png"));
}

// Replacing by rename gives the name a new file: another hard link keeps the old content rather
// than both names risking a half-written one.
TEST(safe_save, another_hard_link_to_the_replaced_file_keeps_the_old_content) {
    temp_folder folder;
    write_file(folder.file("book.xlsx"), "old");
    fs::create_hard_link(folder.file("book.xlsx"), folder.file("other-name.xlsx"));
    save_whole_file(folder.file("book.xlsx"), "new", {});
    EXPECT_EQ(file_bytes(folder.file("book.xlsx")), "new");
    EXPECT_EQ(file_bytes(folder.file("other-name.xlsx")), "old");
}

// A file the user may write, in a folder where the user may not make files (root's 0755 folder
// holding a 0666 file): it cannot be replaced whole, so it is left as it was, and the reason
// says why.
TEST(safe_save, a_writable_file_in_a_folder_closed_to_the_user_is_left_as_it_was) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to save as another user into root's folder; not run";
    const passwd* other = ::getpwnam("nobody");
    if (!other) GTEST_SKIP() << "no user 'nobody' on this machine; not run";
    temp_folder root;
    ::chmod(root.path().c_str(), 0755);
    const std::string folder = root.file("roots");
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    const std::string path = folder + "/shared.xlsx";
    write_file(path, "root's content");
    ::chmod(path.c_str(), 0666);

    // The other user saves, in a process of its own.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string outcome = "saved";
        if (::setgid(other->pw_gid) != 0 || ::setuid(other->pw_uid) != 0) outcome = "cannot become the other user";
        else try {
                save_whole_file(path, "the other user's content", {});
            } catch (const export_error& e) {
                outcome = e.what();
            }
        (void)!::write(pipe_fds[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string outcome;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    ::waitpid(child, nullptr, 0);

    EXPECT_THAT(outcome, HasSubstr("cannot create a file in the folder '" + fs::canonical(folder).string() +
                                   "': Permission denied; the file itself may be written, but it is only ever "
                                   "replaced whole"));
    EXPECT_EQ(file_bytes(path), "root's content");
    EXPECT_THAT(folder_entries(folder), ElementsAre("shared.xlsx"));
}

}  // namespace
}  // namespace vantoro::testing
