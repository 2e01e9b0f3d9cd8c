// SPDX-License-Identifier: Apache-2.0
// The many-sites run in this process, with failures of the system injected through
// the seam: whatever fails, the run ends with its status and a message, every thread
// it started is joined, and nothing it made is left behind.
#include "sites/sites_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "sites/sites_fixture.h"
#include "support/system_failures.h"
#include "support/temp_dir.h"
#include "text/failure.h"

namespace ozone {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Standard error of this process, caught in a file while it lives.
class CaughtError {
public:
    explicit CaughtError(const TempDir& dir) : path_(dir / "stderr.txt") {
        saved_ = ::dup(STDERR_FILENO);
        const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~CaughtError() { restore(); }
    std::string text() {
        restore();
        return testing::read_file(path_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    fs::path path_;
    int saved_ = -1;
};

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The signal watch, the readers of the three files, then the workers: whichever
// thread the system refuses, the run fails cleanly.
TEST(SitesRun, AThreadThatCannotStartEndsTheRunCleanly) {
    set_program_name("ozone_sites");
    for (int refused = 1; refused <= 6; ++refused) {
        SCOPED_TRACE(refused);
        TempDir dir;
        testing::write_fixture_grids(dir);
        dir.write("sites.csv", "name,lat,lon\nDe Bilt,52.10,5.18\nUccle,50.80,4.35\n");
        const std::set<std::string> before = entries(dir.path());
        CaughtError caught(dir);
        int status = 0;
        {
            const testing::SystemFailures failures({{sys::Call::thread, refused, EAGAIN}});
            status = run_sites({"-C", dir.path().string(), (dir / "sites.csv").string(), "--text", (dir / "out").string(), "--csv",
                                (dir / "out.csv").string(), "-q", "-j2"});
        }
        const std::string said = caught.text();
        EXPECT_EQ(status, exit_status::file_failure) << said;
        EXPECT_NE(
            said.find(
                "ozone_sites: cannot start a thread (out of memory, or at the limit of tasks): Resource temporarily unavailable; nothing written"),
            std::string::npos)
            << said;
        std::set<std::string> after = entries(dir.path());
        after.erase("stderr.txt");
        EXPECT_EQ(after, before) << "no output folder, no temporary file";
    }
}

// The sites' files are made durable behind the workers: a failed sync of any of
// them, the last one's too, still fails the run and leaves nothing behind.
TEST(SitesRun, ASiteFileThatCannotBeMadeDurableEndsTheRunCleanly) {
    set_program_name("ozone_sites");
    for (const char* site : {"De Bilt", "Uccle"}) {
        SCOPED_TRACE(site);
        TempDir dir;
        testing::write_fixture_grids(dir);
        dir.write("sites.csv", "name,lat,lon\nDe Bilt,52.10,5.18\nUccle,50.80,4.35\n");
        const std::set<std::string> before = entries(dir.path());
        CaughtError caught(dir);
        int status = 0;
        {
            const testing::SystemFailures failures({{sys::Call::sync, site[0] == 'D' ? 1 : 2, EIO}});
            status = run_sites({"-C", dir.path().string(), (dir / "sites.csv").string(), "--text", (dir / "out").string(), "-q", "-j1"});
        }
        const std::string said = caught.text();
        EXPECT_EQ(status, exit_status::file_failure) << said;
        EXPECT_NE(said.find("ozone_sites: cannot write " + (dir / "out" / site).string() + ".txt: Input/output error"), std::string::npos) << said;
        std::set<std::string> after = entries(dir.path());
        after.erase("stderr.txt");
        EXPECT_EQ(after, before) << "no output folder, no temporary file";
    }
}

}  // namespace
}  // namespace ozone
