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
#include <functional>
#include <set>
#include <string>
#include <vector>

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

// A run over the fixture's grids and two sites, its outputs in `outputs` (paths in
// the run's folder) and the system's `failures` injected: its status and standard
// error, and whether it left the folder as it found it.
struct FailedRun {
    int status;
    std::string said;
    bool folder_as_before;
};

FailedRun run_with_failures(const std::vector<testing::InjectedFailure>& failures,
                            const std::function<std::vector<std::string>(const fs::path&)>& outputs, const char* jobs) {
    set_program_name("ozone_sites");
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("sites.csv", "name,lat,lon\nDe Bilt,52.10,5.18\nUccle,50.80,4.35\n");
    const std::set<std::string> before = entries(dir.path());
    CaughtError caught(dir);
    std::vector<std::string> arguments = {"-C", dir.path().string(), (dir / "sites.csv").string(), "-q", jobs};
    for (std::string& output : outputs(dir.path())) arguments.push_back(std::move(output));
    int status = 0;
    {
        const testing::SystemFailures injected(failures);
        status = run_sites(arguments);
    }
    std::set<std::string> after = entries(dir.path());
    after.erase("stderr.txt");
    return {status, caught.text(), after == before};
}

// The signal watch, the readers of the three files, then the workers: whichever
// thread the system refuses, the run fails cleanly.
TEST(SitesRun, AThreadThatCannotStartEndsTheRunCleanly) {
    for (int refused = 1; refused <= 6; ++refused) {
        SCOPED_TRACE(refused);
        const FailedRun run = run_with_failures(
            {{sys::Call::thread, refused, EAGAIN}},
            [](const fs::path& dir) {
                return std::vector<std::string>{"--text", (dir / "out").string(), "--csv", (dir / "out.csv").string()};
            },
            "-j2");
        EXPECT_EQ(run.status, exit_status::file_failure) << run.said;
        EXPECT_NE(
            run.said.find(
                "ozone_sites: cannot start a thread (out of memory, or at the limit of tasks): Resource temporarily unavailable; nothing written"),
            std::string::npos)
            << run.said;
        EXPECT_TRUE(run.folder_as_before) << "no output folder, no temporary file";
    }
}

// The sites' files are made durable behind the workers, several at once: a failed
// sync, the first or the last, still fails the run, names its file and leaves
// nothing behind.
TEST(SitesRun, ASiteFileThatCannotBeMadeDurableEndsTheRunCleanly) {
    for (const int failing_sync : {1, 2}) {
        SCOPED_TRACE(failing_sync);
        fs::path out;
        const FailedRun run = run_with_failures(
            {{sys::Call::sync, failing_sync, EIO}},
            [&](const fs::path& dir) {
                out = dir / "out";
                return std::vector<std::string>{"--text", out.string()};
            },
            "-j1");
        EXPECT_EQ(run.status, exit_status::file_failure) << run.said;
        const auto names = [&](const char* site) {
            return run.said.find("ozone_sites: cannot write " + (out / site).string() + ".txt: Input/output error") != std::string::npos;
        };
        EXPECT_TRUE(names("De Bilt") || names("Uccle")) << run.said;
        EXPECT_TRUE(run.folder_as_before) << "no output folder, no temporary file";
    }
}

}  // namespace
}  // namespace ozone
