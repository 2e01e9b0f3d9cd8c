// SPDX-License-Identifier: Apache-2.0
// Output files: written over the old content, cut at close, failures caught when they happen.
#include "io/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "io/record_file.h"
#include "support/system_failures.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

TEST(OutputFile, OverwritesFromTheStartAndCutsAtClose) {
    testing::TempDir dir;
    dir.write("out.txt", "old line one\r\nold line two\r\nold line three\r\n");
    {
        OutputFile file((dir / "out.txt").string());
        write_text_line(file, "new");
        file.close();
    }
    EXPECT_EQ(dir.read("out.txt"), " new\r\n");
}

TEST(OutputFile, WithoutLinesKeepsTheOldContent) {
    testing::TempDir dir;
    dir.write("out.txt", "old\r\n");
    OutputFile((dir / "out.txt").string()).close();
    EXPECT_EQ(dir.read("out.txt"), "old\r\n");
}

TEST(OutputFile, CreatedWhenMissing) {
    testing::TempDir dir;
    OutputFile file((dir / "new.txt").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "new.txt"));
}

TEST(OutputFile, FullDeviceFailsAtTheWrite) {
    testing::TempDir dir;
    std::filesystem::create_symlink("/dev/full", dir / "full.txt");
    OutputFile file((dir / "full.txt").string());
    file.write_line("a line");
    try {
        file.flush();
        FAIL() << "the write to a full device went unnoticed";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.status, 12);
        EXPECT_NE(failure.diagnostic.find("full.txt"), std::string::npos);
    }
}

// A failed write leaves the file with the lines of the earlier writes, never a torn
// line: what a reader finds is a shorter series, not a wrong one.
TEST(OutputFile, FailureOfTheSystemLeavesCompleteLinesOnly) {
    struct Case {
        const char* why;
        std::vector<testing::InjectedFailure> failures;
        int reported;  // the error the diagnostic gives
        const char* left;
    };
    const Case cases[] = {
        {"the disk fills at the second write", {{sys::Call::write, 2, ENOSPC}}, ENOSPC, "one\r\n"},
        {"the first write fails: the old content is gone, nothing of this run is in", {{sys::Call::write, 1, EIO}}, EIO, ""},
        {"the old content cannot be removed: the file stays as it was", {{sys::Call::truncate, 1, EIO}}, EIO, "old\r\n"},
        {"the cut after a failed write fails too: the write's failure is reported",
         {{sys::Call::write, 2, ENOSPC}, {sys::Call::truncate, 2, EIO}},
         ENOSPC,
         "one\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing::TempDir dir;
        dir.write("out.txt", "old\r\n");
        {
            OutputFile file((dir / "out.txt").string());
            const testing::SystemFailures failures(c.failures);
            try {
                file.write_line("one");
                file.flush();
                file.write_line("two");
                file.flush();
                ADD_FAILURE() << "the failure went unnoticed";
            } catch (const RunFailure& failure) {
                EXPECT_EQ(failure.status, 12);
                EXPECT_NE(failure.diagnostic.find(std::strerror(c.reported)), std::string::npos) << failure.diagnostic;
            }
        }
        EXPECT_EQ(dir.read("out.txt"), c.left);
    }
}

// A file size limit for this process while it lives, the signal it sends ignored,
// so that a write beyond it is cut short and the next one fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        const struct rlimit limit = {bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        saved_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, saved_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
    sighandler_t saved_signal_ = SIG_DFL;
};

// A run of lines goes to the system as it is, in order with the single lines around
// it; when the file takes only part of it, the file is cut back to its last whole
// line.
TEST(OutputFile, RunsOfLinesStayInOrderAndWhole) {
    std::string run;
    for (int i = 0; i < 10000; ++i) run += "line " + std::to_string(10000 + i) + "\r\n";  // 12 bytes each
    const std::string head = " head\r\n";
    struct Case {
        const char* why;
        std::size_t run_bytes;
        rlim_t limit;  // 0 for none
        std::string left;
    };
    const Case cases[] = {
        {"a short run goes through the buffer", 1200, 0, head + run.substr(0, 1200) + " tail\r\n"},
        {"a long run goes to the system at once", run.size(), 0, head + run + " tail\r\n"},
        {"the file takes part of the run", run.size(), 50'000, head + run.substr(0, (50'000 - head.size()) / 12 * 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing::TempDir dir;
        {
            OutputFile file((dir / "out.txt").string());
            std::optional<FileSizeLimit> limit;
            if (c.limit != 0) limit.emplace(c.limit);
            try {
                write_text_line(file, "head");
                file.write_lines(std::string_view(run).substr(0, c.run_bytes));
                write_text_line(file, "tail");
                file.close();
                EXPECT_EQ(c.limit, 0u) << "the failure went unnoticed";
            } catch (const RunFailure& failure) {
                EXPECT_NE(c.limit, 0u) << failure.diagnostic;
                EXPECT_NE(failure.diagnostic.find(std::strerror(EFBIG)), std::string::npos) << failure.diagnostic;
            }
        }
        EXPECT_EQ(dir.read("out.txt"), c.left);
    }
}

// A grid file shortened or rewritten by another program while it is read is a
// failure naming it; one that only grew was read whole to its size at opening.
// An output replaced by another program between its opening and its lock is not
// written: the lines would go to a file no name leads to.
TEST(OutputFile, ReplacedBeforeItsLockIsNotWritten) {
    testing::TempDir dir;
    dir.write("out.txt", "old\r\n");
    OutputFile output((dir / "out.txt").string(), "out.txt");
    dir.write("new.txt", "another program's\r\n");
    std::filesystem::rename(dir / "new.txt", dir / "out.txt");
    output.lock_now();
    try {
        output.write_line("line");
        output.flush();
        FAIL() << "written to a replaced file";
    } catch (const RunFailure& failure) {
        EXPECT_EQ(failure.status, 12);
        EXPECT_NE(failure.diagnostic.find("cannot write out.txt: another program removed or replaced it"), std::string::npos) << failure.diagnostic;
    }
    EXPECT_EQ(dir.read("out.txt"), "another program's\r\n");
}

TEST(InputFile, ChangesByAnotherProgramDuringTheRunAreFound) {
    struct Case {
        const char* why;
        std::function<void(const std::filesystem::path&)> change;
        const char* said;  // nothing when the change is harmless
    };
    const Case cases[] = {
        {"shortened", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 3); }, "another program shortened it"},
        {"rewritten at the same size",
         [](const std::filesystem::path& p) {
             testing::write_file(p, "xxxxxxxxxxxx\r\n");
             const struct timespec later[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
             ::utimensat(AT_FDCWD, p.c_str(), later, 0);
         },
         "another program changed it"},
        {"grown", [](const std::filesystem::path& p) { testing::write_file(p, "line one\r\nline two\r\nline three\r\n"); }, nullptr},
        {"left alone", [](const std::filesystem::path&) {}, nullptr},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        dir.write("grid.txt", "line one\r\n..\r\n");
        InputFile file((dir / "grid.txt").string(), "loading");
        while (file.next_line()) {
        }
        c.change(dir / "grid.txt");
        if (c.said == nullptr) {
            EXPECT_NO_THROW(file.check_unchanged()) << c.why;
            continue;
        }
        try {
            file.check_unchanged();
            ADD_FAILURE() << c.why << ": not found";
        } catch (const RunFailure& failure) {
            EXPECT_EQ(failure.status, 12) << c.why;
            EXPECT_NE(failure.diagnostic.find("cannot read " + (dir / "grid.txt").string() + ": " + c.said), std::string::npos) << failure.diagnostic;
        }
    }
}

TEST(OpenFailures, DirectoryShowsAtFirstUseWithStatus8) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir / "d.txt");
    InputFile input((dir / "d.txt").string(), "loading");
    OutputFile output((dir / "d.txt").string());
    for (auto use : {std::function<void()>([&] { input.next_line(); }), std::function<void()>([&] { output.write_line("x"); })}) {
        try {
            use();
            FAIL() << "a directory was used as a file";
        } catch (const RunFailure& failure) {
            EXPECT_EQ(failure.status, 8);
            EXPECT_NE(failure.diagnostic.find("d.txt"), std::string::npos);
        }
    }
}

TEST(OpenFailures, FileThatCannotBeCreatedFailsAtOnce) {
    testing::TempDir dir;
    const std::string name = (dir / "no-such-folder" / "f.txt").string();
    EXPECT_THROW(InputFile(name, "loading"), RunFailure);
    EXPECT_THROW(OutputFile{name}, RunFailure);
}

}  // namespace
}  // namespace ozone
