// A link one folder up: in a folder open to others, another user renames the user's folder away
// and puts a link to a private folder of the user's in its place, before the export or while it
// runs. The export never writes into the folder the link leads to: another user's link anywhere
// on the path is refused, and a folder that the path no longer leads to at the end fails the
// export with the folder-changed message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "export/workbook_writer.h"
#include "export/workbook_writer_internal.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using workbook_detail::export_files;
using workbook_detail::export_step;

std::optional<passwd> other_user() {
    const passwd* entry = ::getpwnam("nobody");
    if (!entry || entry->pw_uid == ::geteuid()) return std::nullopt;
    return *entry;
}

// A folder open to others ("shared"), in it the user's own folder "reports" with the old
// workbook, and elsewhere a private folder of the user's that holds a file of the same name.
struct open_path {
    temp_folder root;
    std::string shared = root.file("shared");
    std::string reports = shared + "/reports";
    std::string moved = shared + "/moved";
    std::string target = reports + "/book.xlsx";
    std::string private_folder = root.file("private");
    std::string private_file = private_folder + "/book.xlsx";
    std::string reports_real;  // the path the export names the folder by
    std::string old_workbook;

    explicit open_path(mode_t shared_mode = 0777) {
        fs::create_directories(reports);
        fs::create_directory(private_folder);
        ::chmod(shared.c_str(), shared_mode);
        ::chmod(private_folder.c_str(), 0700);
        write_file(private_file, "the user's private file");
        write_workbook(generated_bundle(2), target);
        reports_real = fs::canonical(reports).string();
        old_workbook = file_bytes(target);
    }

    // What the other user does: "reports" goes elsewhere in the shared folder, and a link to the
    // private folder takes its name, owned by `owner` (this user when not given).
    void plant_link(std::optional<uid_t> owner) const {
        fs::rename(reports, moved);
        fs::create_symlink(private_folder, reports);
        if (owner) {
            ASSERT_EQ(::lchown(reports.c_str(), *owner, static_cast<gid_t>(-1)), 0);
        }
    }

    void expect_private_file_untouched() const {
        EXPECT_EQ(file_bytes(private_file), "the user's private file");
        EXPECT_THAT(folder_entries(private_folder), ElementsAre("book.xlsx"));
    }
};

TEST(path_attack, another_users_link_one_folder_up_is_not_followed) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link another owner needs root; the link-owner cases were not run";
    const std::optional<passwd> other = other_user();
    if (!other) GTEST_SKIP() << "no user 'nobody' on this machine; the link-owner cases were not run";
    struct link_case {
        const char* name;
        mode_t shared_mode;
        std::optional<uid_t> owner;  // nullopt: this user's own link
        bool followed;
    };
    const link_case cases[] = {
        {"another user's link, folder writable by all", 0777, other->pw_uid, false},
        {"another user's link, sticky folder writable by all", 01777, other->pw_uid, false},
        {"another user's link, folder closed to others", 0755, other->pw_uid, true},
        {"the user's own link, folder writable by all", 0777, std::nullopt, true},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.name);
        open_path p(c.shared_mode);
        p.plant_link(c.owner);
        if (c.followed) {
            write_workbook(generated_bundle(3), p.target);
            EXPECT_EQ(read_back(p.private_file).sheets[3].rows.size(), 4u);
            continue;
        }
        try {
            write_workbook(generated_bundle(3), p.target);
            ADD_FAILURE() << "the link was followed";
        } catch (const export_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("the path '" + fs::canonical(p.shared).string() +
                                            "/reports' is a symbolic link owned by another user, in a folder that "
                                            "others can write to; it is not followed"));
        }
        p.expect_private_file_untouched();
        EXPECT_EQ(file_bytes(p.moved + "/book.xlsx"), p.old_workbook);
    }
}

// The other user acts while the export runs, just before the workbook takes the target's name.
TEST(path_attack, a_folder_renamed_away_during_the_export_gets_nothing) {
    const std::optional<passwd> other = ::geteuid() == 0 ? other_user() : std::nullopt;
    struct move_case {
        const char* name;
        bool link;  // a link to the private folder takes the folder's name
        std::optional<uid_t> owner;
    };
    std::vector<move_case> cases = {
        {"nothing in its place", false, std::nullopt},
        {"a link to the private folder in its place", true, std::nullopt},
    };
    if (other) cases.push_back({"another user's link in its place", true, other->pw_uid});
    else std::cout << "  skipped the case of another user's link: needs root and a user 'nobody'\n";
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.name);
        open_path p;
        auto hook = [&](export_step step, const export_files&) {
            if (step != export_step::before_replace) return;
            if (c.link) p.plant_link(c.owner);
            else fs::rename(p.reports, p.moved);
        };
        try {
            workbook_detail::write_workbook(generated_bundle(3), p.target, {}, nullptr, hook);
            ADD_FAILURE() << "the export wrote into the moved folder";
        } catch (const export_error& e) {
            EXPECT_THAT(e.what(), HasSubstr("the folder '" + p.reports_real +
                                            "' was changed by someone else during the export: the path '" +
                                            p.target + "' no longer leads to this folder, so nothing was saved"));
        }
        p.expect_private_file_untouched();
        // The moved folder keeps the old workbook and nothing else: the staged file went.
        EXPECT_THAT(folder_entries(p.moved), ElementsAre("book.xlsx"));
        EXPECT_EQ(file_bytes(p.moved + "/book.xlsx"), p.old_workbook);
    }
}

}  // namespace
}  // namespace vantoro::testing
