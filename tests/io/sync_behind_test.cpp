// SPDX-License-Identifier: Apache-2.0
// Files made durable behind the run: every failure reaches the caller, the last
// file's too, and nothing stays open.
#include "io/sync_behind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "io/record_file.h"
#include "support/system_failures.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

constexpr int file_count = 8;

std::string file_name(int i) { return "f" + std::to_string(i) + ".txt"; }

// A written file of `dir`, closed and ready to be handed over.
std::unique_ptr<OutputFile> written_file(const testing::TempDir& dir, int i) {
    auto file = std::make_unique<OutputFile>((dir / file_name(i)).string());
    write_text_line(*file, "line of " + file_name(i));
    file->close();
    return file;
}

std::size_t open_descriptors() { return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {})); }

TEST(SyncBehind, FinishReportsTheFailureOfAnyFile) {
    const struct {
        const char* why;
        testing::InjectedFailure failure;
        int failing_file;  // 0 for none
    } cases[] = {
        {"every sync succeeds", {sys::Call::open, 1000, EIO}, 0},
        {"the disk's writes cannot be started early: the sync does them", {sys::Call::writeback, 1, EINVAL, true}, 0},
        {"the first file's sync fails", {sys::Call::sync, 1, EIO}, 1},
        {"a file's in the middle", {sys::Call::sync, 5, ENOSPC}, 5},
        {"the last file's, still in flight when finish is called", {sys::Call::sync, file_count, EIO}, file_count},
    };
    // With several threads the files' syncs may start in any order: the failing
    // call is then some file's, not the nth file's.
    for (const std::size_t threads : {1u, 4u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.why) + ", " + std::to_string(threads) + " threads");
            testing::TempDir dir;
            const testing::SystemFailures failures({c.failure});
            SyncBehind syncs(2, threads);
            try {
                for (int i = 1; i <= file_count; ++i) syncs.add(written_file(dir, i));
                syncs.finish();
                EXPECT_EQ(c.failing_file, 0);
            } catch (const RunFailure& failure) {
                ASSERT_NE(c.failing_file, 0) << failure.diagnostic;
                EXPECT_EQ(failure.status, 12);
                const std::string said = threads == 1 ? (dir / file_name(c.failing_file)).string() + ": " + std::strerror(c.failure.error)
                                                      : std::string(".txt: ") + std::strerror(c.failure.error);
                EXPECT_NE(failure.diagnostic.find(said), std::string::npos) << failure.diagnostic;
                // A file handed over after the failure hears of it too.
                EXPECT_THROW(syncs.add(written_file(dir, file_count + 1)), RunFailure);
                continue;
            }
            for (int i = 1; i <= file_count; ++i) EXPECT_EQ(dir.read(file_name(i)), " line of " + file_name(i) + "\r\n");
        }
    }
}

TEST(SyncBehind, DroppedUnfinishedClosesEveryFile) {
    testing::TempDir dir;
    const std::size_t before = open_descriptors();
    {
        SyncBehind syncs(file_count, 4);
        for (int i = 1; i <= file_count; ++i) syncs.add(written_file(dir, i));
    }
    EXPECT_EQ(open_descriptors(), before);
}

// The first thread or a later one: the threads started are ended, and no thread
// stays behind.
TEST(SyncBehind, ThreadThatCannotStartIsAFailure) {
    for (const int refused : {1, 3}) {
        SCOPED_TRACE(refused);
        const testing::SystemFailures failures({{sys::Call::thread, refused, EAGAIN}});
        EXPECT_THROW(SyncBehind(2, 4), std::system_error);
    }
}

}  // namespace
}  // namespace ozone
