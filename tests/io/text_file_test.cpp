// SPDX-License-Identifier: Apache-2.0
// Output files: written over the old content, cut at close, failures caught when they happen.
#include "io/text_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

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
