// Limits of the machine turn into clean failures that name their reason and keep the old
// workbook: a file-size limit (ulimit -f) and a really full disk (a small tmpfs).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "export/export_signals.h"
#include "export/workbook_writer.h"
#include "sample_bundles.h"
#include "workbook_reading.h"

namespace vantoro::testing {
namespace {

using ::testing::HasSubstr;

struct child_result {
    int signal = 0;  // the signal that ended the child, 0 when it exited
    int exit_code = 0;
    std::string output;  // what it wrote to the pipe
};

// Runs `body` in a forked child, so that process-wide settings (limits, signals, mounts) stay
// there; the child's answer travels through a pipe.
child_result run_in_child(const std::function<int(std::FILE* out)>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::FILE* out = ::fdopen(pipe_fds[1], "w");
        int code = body(out);
        std::fclose(out);
        ::_exit(code);
    }
    ::close(pipe_fds[1]);
    child_result result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

// Exports a bundle whose workbook is far beyond `limit_bytes` under a file-size limit, and
// prints the failure.
int export_under_size_limit(std::FILE* out, const std::string& path, bool prepared) {
    if (prepared) prepare_export_signals();
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
        write_workbook(generated_bundle(20000), path);
    } catch (const export_error& e) {
        std::fprintf(out, "%s", e.what());
        return 1;
    }
    return 0;
}

TEST(export_limits, a_file_size_limit_is_a_clean_failure_once_signals_are_prepared) {
    temp_folder folder;
    const std::string path = folder.file("report.xlsx");
    write_workbook(generated_bundle(2), path);
    const std::string old_bytes = file_bytes(path);

    child_result prepared = run_in_child([&](std::FILE* out) { return export_under_size_limit(out, path, true); });
    EXPECT_EQ(prepared.signal, 0);
    EXPECT_EQ(prepared.exit_code, 1);
    EXPECT_THAT(prepared.output, HasSubstr("file size limit reached (File too large)"));
    std::cout << "  under ulimit -f: " << prepared.output << "\n";

    // Without the preparation the kernel's SIGXFSZ ends the process on the spot.
    child_result unprepared = run_in_child([&](std::FILE* out) { return export_under_size_limit(out, path, false); });
    EXPECT_EQ(unprepared.signal, SIGXFSZ);

    EXPECT_TRUE(file_bytes(path) == old_bytes);
    // The killed child's staged file is still there; the next export removes it.
    EXPECT_EQ(folder.entries().size(), 2u);
    write_workbook(generated_bundle(3), path);
    EXPECT_EQ(folder.entries().size(), 1u);
}

// Texts that do not compress: 80,000 rows make a workbook of about 12 MB, more than the small
// disk's 8 MB.
result_bundle incompressible_bundle() {
    texts noise;
    std::mt19937 random(12345);
    for (int i = 0; i < 80000; ++i) {
        std::string text;
        for (int j = 0; j < 200; ++j) text += static_cast<char>('A' + random() % 58);
        noise.push_back(text);
    }
    result_bundle b = generated_bundle(2);
    b.df_cleaned = table_of({{"Noise", column::from_texts(noise)}});
    return b;
}

TEST(export_limits, a_really_full_disk_fails_with_disk_full_and_keeps_the_old_workbook) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; the full-disk cases were not run";
    temp_folder folder;
    const std::string path = folder.file("report.xlsx");
    write_workbook(generated_bundle(2), path);
    const std::string old_bytes = file_bytes(path);
    const std::string mount_point = folder.file("small");
    std::filesystem::create_directory(mount_point);

    struct full_case {
        const char* name;
        bool tmpdir_on_small_disk;  // otherwise the workbook itself goes there
        const char* reason;
    };
    const full_case cases[] = {
        {"the temporary folder fills", true, "disk full"},
        {"the workbook's folder fills", false, "disk full (No space left on device)"},
    };
    for (const full_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A private mount namespace: the tmpfs is seen by the child only and goes with it.
        child_result result = run_in_child([&](std::FILE* out) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=8m") != 0) {
                std::fprintf(out, "cannot mount a tmpfs");
                return 2;
            }
            const std::string target = c.tmpdir_on_small_disk ? path : mount_point + "/report.xlsx";
            if (c.tmpdir_on_small_disk) ::setenv("TMPDIR", mount_point.c_str(), 1);
            try {
                // The workbook is packed in the temporary folder, then copied into the target's
                // folder: either fills up on the way.
                write_workbook(incompressible_bundle(), target);
            } catch (const export_error& e) {
                std::fprintf(out, "%s", e.what());
                return 1;
            }
            return 0;
        });
        if (result.exit_code == 2) GTEST_SKIP() << "this machine does not allow a tmpfs mount: " << result.output;
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_THAT(result.output, HasSubstr(c.reason));
        std::cout << "  " << c.name << ": " << result.output << "\n";
        EXPECT_TRUE(file_bytes(path) == old_bytes);
    }
    EXPECT_EQ(folder.entries().size(), 2u);  // the old workbook and the empty mount point
}

}  // namespace
}  // namespace vantoro::testing
