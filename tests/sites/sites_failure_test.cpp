// SPDX-License-Identifier: Apache-2.0
// The many-sites command when something is wrong: usage, bad lists and grid files,
// outputs that cannot be written, signals. A failed run leaves every earlier output
// as it was and no temporary file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "sites/sites_fixture.h"
#include "support/launch.h"
#include "support/small_tmpfs.h"

namespace ozone {
namespace {

namespace fs = std::filesystem;
using testing::run_sites;
using testing::TempDir;

const std::string list = "name,lat,lon\nDe Bilt,52.10,5.18\nEdge,31,10\n";
const std::string old_csv = "an older CSV\n";
const std::string old_series = "an older series\r\n";

// Grid files, a list, and the outputs of an earlier run.
void fill(const TempDir& dir) {
    testing::write_fixture_grids(dir);
    dir.fill({{"sites.csv", list}, {"out.csv", old_csv}, {"out/", ""}, {"out/De Bilt.txt", old_series}});
}

// The earlier outputs as they were, no new file and no temporary one anywhere.
void expect_untouched(const TempDir& dir, const std::string& label) {
    EXPECT_EQ(dir.read("out.csv"), old_csv) << label;
    EXPECT_EQ(dir.read("out/De Bilt.txt"), old_series) << label;
    EXPECT_FALSE(fs::exists(dir / "out/Edge.txt")) << label;
    for (const fs::path& folder : {dir.path(), dir / "out"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_NE(entry.path().filename().string().front(), '.') << label << ": left behind " << entry.path();
        }
    }
}

TEST(SitesUsage, FaultsGiveUsageAndStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"sites.csv"},
        {"sites.csv", "--csv"},
        {"a.csv", "b.csv", "--csv", "x.csv"},
        {"sites.csv", "--csv", "x.csv", "-j", "0"},
        {"sites.csv", "--csv", "x.csv", "--jobs=many"},
        {"sites.csv", "--csv", "x.csv", "-j2x"},
        {"sites.csv", "--csv", "x.csv", "--quiet=yes"},
        {"sites.csv", "--text", ""},
        {"sites.csv", "--csv", "x", "--netcdf", "x"},
        {"sites.csv", "--csv", "x.csv", "--separator", "|"},
        {"sites.csv", "--csv", "x.csv", "--columns", "name,lat"},
        {"sites.csv", "--csv", "x.csv", "--columns", "name,,lon"},
    };
    for (const auto& arguments : cases) {
        TempDir dir;
        const auto result = run_sites(dir.path(), arguments);
        EXPECT_EQ(result.status, 2) << ::testing::PrintToString(arguments);
        EXPECT_NE(result.err.find("Usage: ozone_sites"), std::string::npos) << result.err;
        EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing is written";
    }
}

// An unknown option is one line, with the option it is likely a slip of, and a hint
// to --help instead of the whole text.
TEST(SitesUsage, UnknownOptionsInOneLine) {
    const struct {
        const char* option;
        const char* saying;
    } cases[] = {
        {"--netcfd", "ozone_sites: unknown option '--netcfd' (did you mean --netcdf?); 'ozone_sites --help' lists the options\n"},
        {"--ground-rnage=1,2", "ozone_sites: unknown option '--ground-rnage=1,2' (did you mean --ground-range?); 'ozone_sites --help'"},
        {"--bogus", "ozone_sites: unknown option '--bogus'; 'ozone_sites --help' lists the options\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto result = run_sites(dir.path(), {"sites.csv", c.option, "--csv", "x.csv"});
        EXPECT_EQ(result.status, 2) << c.option;
        EXPECT_TRUE(result.err.starts_with(c.saying)) << result.err;
        EXPECT_EQ(result.err.find("Usage:"), std::string::npos) << result.err;
        EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing is written";
    }
}

// The list's shape given on the command line reaches the reader, which its unit
// tests check in detail.
TEST(SitesUsage, SeparatorAndColumns) {
    TempDir dir;
    testing::write_fixture_grids(dir);
    dir.write("list.csv", "Ort;N;E\nDe Bilt;52,10;5,18\n");
    const auto named = run_sites(dir.path(), {"list.csv", "--columns", "Ort,N,E", "--csv", "out.csv", "-q"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_NE(dir.read("out.csv").find("\nDe Bilt,1950-01-01,"), std::string::npos);
    const auto forced = run_sites(dir.path(), {"list.csv", "--separator=tab", "--columns", "Ort,N,E", "--csv", "other.csv", "-q"});
    EXPECT_EQ(forced.status, 4) << forced.err;
    EXPECT_NE(forced.err.find("seems to use ';' as its separator"), std::string::npos) << forced.err;
}

// A grid file that holds no grid day is said to contribute nothing, as a missing one.
TEST(SitesFailures, AnEmptyGridFileIsWarnedAbout) {
    TempDir dir;
    fill(dir);
    dir.write("niwa_new.txt", "");
    const auto result = run_sites(dir.path(), {"sites.csv", "--csv", "new.csv", "-q"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("ozone_sites: warning: niwa_new.txt holds no grid day; the series holds no data from it\n"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("kavrin4_new.txt holds no grid day"), std::string::npos) << result.err;
}

TEST(SitesUsage, HelpAndVersion) {
    TempDir dir;
    const auto help = run_sites(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: ozone_sites [OPTIONS] SITES\n")) << help.out;
    EXPECT_EQ(run_sites(dir.path(), {"--version"}).out, std::string("ozone_sites ") + OZONE_VERSION + "\n");
    EXPECT_TRUE(fs::is_empty(dir.path())) << "no file is created";
}

TEST(SitesFailures, NothingWrittenAndEarlierOutputsKept) {
    struct Case {
        const char* label;
        std::function<void(const TempDir&)> damage;
        std::vector<std::string> arguments;
        int status;
        const char* saying;
    } cases[] = {
        {"bad number", [](const TempDir& d) { d.write("sites.csv", list + "Bad,52.x,5\n"); }, {}, 4, "sites.csv, line 4, column 8"},
        {"number too large", [](const TempDir& d) { d.write("sites.csv", list + "Big,1E99,5\n"); }, {}, 8, "sites.csv, line 4, column 5"},
        {"duplicate name", [](const TempDir& d) { d.write("sites.csv", list + "Edge,40,10\n"); }, {}, 4, "'Edge' again"},
        {"no list", [](const TempDir& d) { fs::remove(d / "sites.csv"); }, {}, 12, "cannot read sites.csv"},
        {"list is a folder",
         [](const TempDir& d) {
             fs::remove(d / "sites.csv");
             fs::create_directory(d / "sites.csv");
         },
         {},
         8,
         "sites.csv"},
        {"bad model record",
         [](const TempDir& d) {
             std::string model = d.read("kavrin4_new.txt");
             model[265 * 70 + 30] = 'x';
             d.write("kavrin4_new.txt", model);
         },
         {},
         4,
         "kavrin4_new.txt, line 71, column 31"},
        {"no grid file", [](const TempDir& d) { fs::create_directory(d / "empty"); }, {"-C", "empty"}, 12, "none of the grid files"},
        {"grid file is a folder",
         [](const TempDir& d) {
             fs::remove(d / "niwa_new.txt");
             fs::create_directory(d / "niwa_new.txt");
         },
         {},
         8,
         "niwa_new.txt"},
        {"CSV at a folder", [](const TempDir& d) { fs::create_directory(d / "taken.csv"); }, {"--csv", "taken.csv"}, 8, "taken.csv"},
        {"CSV in a missing folder",
         [](const TempDir&) {},
         {"--csv", "nowhere/x.csv"},
         12,
         "cannot write nowhere/x.csv: the folder nowhere does not exist"},
        {"text folder in missing folders", [](const TempDir&) {}, {"--text", "a/b/c"}, 12, "cannot write a/b/c: the folder a does not exist"},
        {"text folder is a file", [](const TempDir& d) { d.write("plain", ""); }, {"--text", "plain"}, 12, "plain"},
        {"a site outside the grid under --strict",
         [](const TempDir& d) { d.write("sites.csv", list + "Izana,28.31,-16.5\n"); },
         {"--strict"},
         4,
         "sites.csv, line 4, column 7"},
        {"no such input folder",
         [](const TempDir&) {},
         {"-C", "nowhere"},
         12,
         "ozone_sites: cannot read folder nowhere: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fill(dir);
        c.damage(dir);
        std::vector<std::string> arguments = {"sites.csv", "--csv", "out.csv", "--text", "out"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = run_sites(dir.path(), arguments);
        EXPECT_EQ(result.status, c.status) << c.label << ": " << result.err;
        EXPECT_NE(result.err.find(c.saying), std::string::npos) << c.label << ": " << result.err;
        expect_untouched(dir, c.label);
    }
}

TEST(SitesFailures, MissingGridFilesContributeNothing) {
    TempDir dir;
    fill(dir);
    fs::remove(dir / "kavrin4_new.txt");
    fs::remove(dir / "omi_new.txt");
    const auto result = run_sites(dir.path(), {"-", "--text", "out"}, list);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: kavrin4_new.txt is missing"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("warning: omi_new.txt is missing"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir / "kavrin4_new.txt")) << "an input file is never created";
    EXPECT_EQ(dir.read("out/Edge.txt").size(), 904'455u) << "the header and the merged days, no appended day";
}

// A small file system that fills up for real.
TEST(SitesFailures, CsvOnAFullDisk) {
    TempDir dir;
    fill(dir);
    const testing::SmallTmpfs mounted("64k");
    if (!mounted) GTEST_SKIP() << mounted.problem();
    mounted.write("out.csv", old_csv);
    const auto result = run_sites(dir.path(), {"sites.csv", "--csv", (mounted / "out.csv").string()});
    const std::string kept = mounted.read("out.csv");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(mounted.path())) left.push_back(entry.path().filename().string());
    EXPECT_EQ(result.status, 12);
    EXPECT_NE(result.err.find("out.csv"), std::string::npos) << result.err;
    EXPECT_EQ(kept, old_csv);
    EXPECT_EQ(left, std::vector<std::string>{"out.csv"});
}

// A site's series that the disk or the file size limit cannot take ends the run with
// status 12, and every earlier output stays as it was.
TEST(SitesFailures, TextSeriesBeyondTheFileSizeLimitOrOnAFullDisk) {
    TempDir dir;
    fill(dir);
    // Each series is about 900 KB: the limit strikes in the first one's lines.
    const auto limited = testing::run(testing::Launch::sites(dir.path(), {"sites.csv", "--text", "out", "-j1"}).with_limit(RLIMIT_FSIZE, 256 << 10));
    EXPECT_EQ(limited.status, 12) << limited.err;
    EXPECT_NE(limited.err.find("cannot write out/De Bilt.txt: File too large"), std::string::npos) << limited.err;
    expect_untouched(dir, "file size limit");

    const testing::SmallTmpfs mounted("1m");
    if (!mounted) GTEST_SKIP() << mounted.problem();
    const auto full = run_sites(dir.path(), {"sites.csv", "--text", (mounted / "out").string()});
    const bool empty = fs::is_empty(mounted.path());
    EXPECT_EQ(full.status, 12) << full.err;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    EXPECT_TRUE(empty) << "no folder or temporary file stays";
}

// The run is held inside its reading phase by a FIFO standing as the last grid file,
// then signalled: it must end as that signal ends a process, leaving no trace.
TEST(SitesFailures, SignalsEndTheRunWithoutTrace) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        TempDir dir;
        fill(dir);
        const std::string day = dir.read("omi_new.txt").substr(0, 265 * 50);
        fs::remove(dir / "omi_new.txt");
        ASSERT_EQ(::mkfifo((dir / "omi_new.txt").c_str(), 0600), 0);
        testing::StartedProgram run(testing::Launch::sites(dir.path(), {"sites.csv", "--csv", "out.csv", "--text", "out"}));
        // Opening the FIFO waits for the run to open it: its outputs are reserved by then.
        const int fifo = ::open((dir / "omi_new.txt").c_str(), O_WRONLY);
        ASSERT_GE(fifo, 0);
        ASSERT_EQ(::write(fifo, day.data(), day.size()), static_cast<ssize_t>(day.size()));
        run.signal(signal);
        const testing::Ending ending = run.wait();
        ::close(fifo);
        EXPECT_EQ(ending.signal, signal) << strsignal(signal) << ": " << ending.err;
        fs::remove(dir / "omi_new.txt");
        expect_untouched(dir, strsignal(signal));
    }
}

// A signal on a terminal clears the progress line before its message.
TEST(SitesProgress, TheSignalsMessageStandsOnALineOfItsOwn) {
    TempDir dir;
    fill(dir);
    const std::string day = dir.read("omi_new.txt").substr(0, 265 * 50);
    fs::remove(dir / "omi_new.txt");
    ASSERT_EQ(::mkfifo((dir / "omi_new.txt").c_str(), 0600), 0);
    testing::Launch launch = testing::Launch::sites(dir.path(), {"sites.csv", "--csv", "out.csv"});
    launch.terminal = true;
    testing::StartedProgram run(launch);
    const int fifo = ::open((dir / "omi_new.txt").c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    ASSERT_EQ(::write(fifo, day.data(), day.size()), static_cast<ssize_t>(day.size()));
    ASSERT_TRUE(run.wait_for_output("reading the grid files"));
    run.signal(SIGINT);
    const testing::Ending ending = run.wait();
    ::close(fifo);
    EXPECT_EQ(ending.signal, SIGINT);
    EXPECT_NE(ending.err.find("\x1b[K\r\x1b[Kozone_sites: stopped by signal 2 (Interrupt); no output written\n"), std::string::npos) << ending.err;
}

TEST(SitesProgress, OneLineOnATerminalOnly) {
    TempDir dir;
    fill(dir);
    const auto shown = testing::run_sites_on_terminal(dir.path(), {"sites.csv", "--csv", "new.csv"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("\rozone_sites: 2 of 2 sites written\x1b[K"), std::string::npos) << shown.out;
    // The line is cleared at the end; the run's warnings, held until it succeeded,
    // and the line that says what was written follow.
    EXPECT_NE(shown.out.find("\r\x1b[Kozone_sites: warning: "), std::string::npos) << shown.out;
    EXPECT_TRUE(shown.out.ends_with("ozone_sites: wrote the CSV new.csv for 2 sites\n") ||
                shown.out.ends_with("ozone_sites: wrote the CSV new.csv for 2 sites\r\n"))
        << shown.out;
    const auto quiet = testing::run_sites_on_terminal(dir.path(), {"sites.csv", "--csv", "new.csv", "--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out.find('\r'), std::string::npos) << "only the grid files' warnings";
    const auto redirected = run_sites(dir.path(), {"sites.csv", "--csv", "new.csv"});
    EXPECT_EQ(redirected.err.find('\r'), std::string::npos);
#ifdef OZONE_HAVE_NETCDF
    // The NetCDF file alone is made band by band of days: the line says how far.
    const auto banded = testing::run_sites_on_terminal(dir.path(), {"sites.csv", "--netcdf", "new.nc"});
    EXPECT_EQ(banded.status, 0);
    EXPECT_NE(banded.out.find("\rozone_sites: 2 of 2 sites written to 2005-02-01\x1b[K"), std::string::npos) << banded.out;
#endif
}

}  // namespace
}  // namespace ozone
