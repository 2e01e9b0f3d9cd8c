// SPDX-License-Identifier: Apache-2.0
// Many files removed together: every one is gone, whether or not helper threads start.
#include "io/file_removal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/system_failures.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

TEST(FileRemoval, EveryFileGoesWhateverThreadsStart) {
    struct Case {
        int files;
        int refused_thread;  // the helper that cannot start (1 = the first), 0 for none
    } cases[] = {{3, 0}, {100, 0}, {100, 1}, {100, 3}};
    for (const Case& c : cases) {
        testing::TempDir dir;
        std::vector<std::string> paths;
        for (int i = 0; i < c.files; ++i) {
            dir.write("f" + std::to_string(i), "content");
            paths.push_back((dir / ("f" + std::to_string(i))).string());
        }
        paths.push_back((dir / "never-written").string());
        {
            const testing::SystemFailures failures(c.refused_thread == 0
                                                       ? std::vector<testing::InjectedFailure>{}
                                                       : std::vector<testing::InjectedFailure>{{sys::Call::thread, c.refused_thread, EAGAIN, true}});
            remove_files(paths);
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.files << " files, thread " << c.refused_thread << " refused";
    }
}

}  // namespace
}  // namespace ozone
