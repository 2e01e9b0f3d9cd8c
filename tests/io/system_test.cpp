// SPDX-License-Identifier: Apache-2.0
// Every wrapper of the seam fails when a test asks it to, as the call it wraps
// fails, and succeeds again after.
#include "io/system.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "support/system_failures.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

// Each wrapper is paired with the kind of call it counts as; readlink and canonical_path count as
// stat.
TEST(Seam, EveryWrapperFailsOnRequest) {
    const testing::TempDir dir;
    dir.write("file", "bytes");
    const std::string file = (dir / "file").string();
    // Gives readlink and canonical_path a path to resolve.
    std::filesystem::create_symlink(file, dir / "link");
    const std::string link = (dir / "link").string();
    // O_CLOEXEC is what makes fd_flags return FD_CLOEXEC below.
    const int fd = sys::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct Case {
        const char* name;
        sys::Call call;
        std::function<bool()> succeeds;
    };
    const Case cases[] = {
        {"fstat", sys::Call::stat,
         [&] {
             struct stat info;
             return sys::fstat(fd, &info) == 0;
         }},
        {"readlink", sys::Call::stat,
         [&] {
             char into[256];
             return sys::readlink(link.c_str(), into, sizeof into) > 0;
         }},
        {"lseek", sys::Call::seek, [&] { return sys::lseek(fd, 0, SEEK_END) == 5; }},
        {"mkdtemp", sys::Call::make_folder,
         [&] {
             // mkdtemp rewrites the Xs in place, so each call builds a fresh, writable pattern.
             std::string pattern = (dir / "made-XXXXXX").string();
             return sys::mkdtemp(pattern.data()) != nullptr;
         }},
        {"fd_flags", sys::Call::inquire, [&] { return sys::fd_flags(fd) == FD_CLOEXEC; }},
        {"pathconf", sys::Call::inquire, [&] { return sys::pathconf(dir.path().c_str(), _PC_NAME_MAX) > 0; }},
        {"regular_files_below", sys::Call::open,
         [&] {
             std::error_code error;
             // The directory already holds "file", so an empty result is a failure.
             return !sys::regular_files_below(dir.path().string(), error).empty() && !error;
         }},
        {"canonical_path", sys::Call::stat,
         [&] {
             std::error_code error;
             // The link must resolve to the file's own path.
             return sys::canonical_path(link, error) == file && !error;
         }},
    };
    for (const Case& c : cases) {
        {
            // The first call of this kind fails with EIO, and the failure lasts only for this
            // scope.
            const testing::SystemFailures failures({{c.call, 1, EIO}});
            // Cleared so that an EIO seen here can only come from the wrapper.
            errno = 0;
            EXPECT_FALSE(c.succeeds()) << c.name;
            EXPECT_EQ(errno, EIO) << c.name;
        }
        // The same call must work once the failure is gone; for mkdtemp that makes a second
        // directory.
        EXPECT_TRUE(c.succeeds()) << c.name << " after the failure";
    }
    sys::close(fd);
}

}  // namespace
}  // namespace ozone
