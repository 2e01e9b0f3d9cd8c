// SPDX-License-Identifier: Apache-2.0
// What becomes of ozone_sites' outputs: never an input or another output, links
// followed, streams written straight through, permission bits kept, all outputs or
// none, and nothing left behind by a signal or a second run.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include "sites/sites_fixture.h"
#include "support/fat_folder.h"
#include "support/launch.h"
#include "support/small_tmpfs.h"

namespace ozone {
namespace {

namespace fs = std::filesystem;
using testing::run_sites;
using testing::TempDir;

const std::string list = "name,lat,lon\nA,52.10,5.18\nB,31,10\n";
const std::string old_csv = "an older CSV\n";

void fill(const TempDir& dir) {
    testing::write_fixture_grids(dir);
    dir.fill({{"sites.csv", list}, {"out.csv", old_csv}, {"data/", ""}});
    for (const char* grid : {"kavrin4_new.txt", "niwa_new.txt", "omi_new.txt"}) fs::copy_file(dir / grid, dir / "data" / grid);
}

// Every regular file below `dir` with its content, links as links.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string name = fs::relative(entry.path(), dir.path()).string();
        if (entry.is_symlink()) {
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            files[name] = testing::read_file(entry.path());
        } else if (entry.is_directory()) {
            files[name + "/"] = "";
        }
    }
    return files;
}

// The CSV a plain run writes for `list`.
std::string plain_csv() {
    TempDir dir;
    fill(dir);
    EXPECT_EQ(run_sites(dir.path(), {"sites.csv", "--csv", "new.csv", "-q"}).status, 0);
    return dir.read("new.csv");
}

// Each output that names an input or another output, whatever the spelling or link,
// ends the run before any work: status 12, both files named, nothing changed.
TEST(SitesOutputs, NoOutputReplacesAnInputOrAnotherOutput) {
    struct Case {
        const char* label;
        std::function<void(const TempDir&)> arrange;
        std::vector<std::string> arguments;
        const char* output;
        const char* other;
    } cases[] = {
        {"the README's example", nullptr, {"sites.csv", "--text", "series", "--csv", "sites.csv"}, "sites.csv", "the site list sites.csv"},
        {"a grid file", nullptr, {"sites.csv", "--csv", "kavrin4_new.txt"}, "kavrin4_new.txt", "the grid file kavrin4_new.txt"},
        {"a grid file of -C", nullptr, {"-C", "data", "sites.csv", "--csv", "./data/../data/niwa_new.txt"}, "niwa_new.txt", "data/niwa_new.txt"},
        {"a site named after a grid file",
         [](const TempDir& d) { d.write("sites.csv", list + "niwa_new,50,5\n"); },
         {"sites.csv", "--text", "."},
         "niwa_new.txt",
         "the grid file niwa_new.txt"},
        {"NetCDF and CSV by two spellings", nullptr, {"sites.csv", "--netcdf", "out.nc", "--csv", "./out.nc"}, "./out.nc", "out.nc"},
        {"the CSV as a site's series", nullptr, {"sites.csv", "--csv", "t/A.txt", "--text", "t"}, "t/A.txt", "t/A.txt"},
        {"a hard link to the list",
         [](const TempDir& d) { fs::create_hard_link(d / "sites.csv", d / "copy.csv"); },
         {"sites.csv", "--csv", "copy.csv"},
         "copy.csv",
         "the site list sites.csv"},
        {"a symbolic link to a grid file",
         [](const TempDir& d) { fs::create_symlink("omi_new.txt", d / "link.csv"); },
         {"sites.csv", "--csv", "link.csv"},
         "link.csv",
         "omi_new.txt"},
        {"the list on standard input", nullptr, {"-", "--csv", "sites.csv"}, "sites.csv", "the site list on standard input"},
        {"`..` after a link to a folder, which the system resolves through the link",
         [](const TempDir& d) {
             fs::create_directories(d / "real/sub");
             fs::create_directory_symlink("real/sub", d / "link");
         },
         {"sites.csv", "--text", "link/..", "--csv", "real/A.txt"},
         "real/A.txt",
         "link/../A.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fill(dir);
        if (c.arrange) c.arrange(dir);
        const auto before = snapshot(dir);
        testing::Launch launch = testing::Launch::sites(dir.path(), c.arguments);
        if (c.arguments[0] == "-") {
            launch.input = testing::Launch::Input::descriptor;
            launch.input_fd = ::open((dir / "sites.csv").c_str(), O_RDONLY);
        }
        const auto result = testing::run(launch);
        if (launch.input_fd >= 0) ::close(launch.input_fd);
        EXPECT_EQ(result.status, 12) << c.label << ": " << result.err;
        EXPECT_NE(result.err.find("it is the same file as"), std::string::npos) << c.label << ": " << result.err;
        EXPECT_NE(result.err.find(c.output), std::string::npos) << c.label << ": " << result.err;
        EXPECT_NE(result.err.find(c.other), std::string::npos) << c.label << ": " << result.err;
        EXPECT_EQ(result.err.find("grid day"), std::string::npos) << c.label << ": no grid file was read";
        EXPECT_TRUE(snapshot(dir) == before) << c.label;
    }
}

// The names in a folder of the FUSE file system, sorted. A file removed while still
// open there stands as .fuse_hidden* until the file system has handled its last
// close, which comes after the closing process may have ended: the names are read
// once no such file stands, or after five seconds.
std::vector<std::string> names_once_released(const fs::path& folder) {
    std::vector<std::string> names;
    for (int attempt = 0; attempt < 100; ++attempt) {
        names.clear();
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        if (std::none_of(names.begin(), names.end(), [](const std::string& name) { return name.starts_with(".fuse_hidden"); })) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// On a folder that folds letter case, and gives each spelling its own inode, names
// that differ only in case are one file: outputs on inputs or on each other are
// refused before any work (status 12), and sites whose series would share a file
// are one name twice (status 4, both lines). Nothing is left behind.
TEST(SitesOutputs, AFolderThatFoldsLetterCase) {
    const testing::FatFolder fat;
    if (!fat) GTEST_SKIP() << fat.problem();
    TempDir grids;
    fill(grids);
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        int status;
        const char* saying;
    } cases[] = {
        {"the CSV onto the list", {"S.CSV", "--csv", "s.csv"}, 12, "the CSV output s.csv: it is the same file as the site list S.CSV"},
        {"two outputs that do not exist yet",
         {"S.CSV", "--text", "t", "--csv", "T/A.TXT"},
         12,
         "the CSV output T/A.TXT: it is the same file as the text series t/A.txt"},
        {"the CSV onto a grid file", {"S.CSV", "--csv", "OMI_NEW.TXT", "-C", "."}, 12, "the CSV output OMI_NEW.TXT: it is the same file as"},
        {"two sites' series", {"TWO.CSV", "--text", "t"}, 4, "the name 'a' names the same file as 'A' on line 2"},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(fat.path())) fs::remove_all(entry.path());
        testing::write_file(fat.path() / "S.CSV", list);
        testing::write_file(fat.path() / "TWO.CSV", "name,lat,lon\nA,52,5\na,53,6\n");
        testing::write_file(fat.path() / "omi_new.txt", grids.read("omi_new.txt"));
        std::vector<std::string> arguments = {"-C", grids.path().string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = run_sites(fat.path(), arguments);
        EXPECT_EQ(result.status, c.status) << c.label << ": " << result.err;
        EXPECT_NE(result.err.find(c.saying), std::string::npos) << c.label << ": " << result.err;
        EXPECT_EQ(names_once_released(fat.path()), (std::vector<std::string>{"S.CSV", "TWO.CSV", "omi_new.txt"})) << c.label;
        EXPECT_EQ(testing::read_file(fat.path() / "S.CSV"), list) << c.label;
    }
}

// Standard output redirected onto an input takes part in the check like a named output.
// Every output that can be standard output is checked so, and two of them would
// interleave in one stream.
TEST(SitesOutputs, StandardOutputThatIsAnInput) {
    struct Case {
        const char* arguments;
        int status;
        const char* saying;
    } cases[] = {
        {"--csv - >> omi_new.txt", 12, "the CSV output on standard output: it is the same file as the grid file"},
        {"--csv - 1<> sites.csv", 12, "the CSV output on standard output: it is the same file as the site list"},
        {"--ground ground.csv --compare - >> ground.csv", 12, "the comparison on standard output: it is the same file as the ground data"},
        {"--ground ground.csv --compare - 1<> sites.csv", 12, "the comparison on standard output: it is the same file as the site list"},
        {"--ground ground.csv --csv - --compare - > /dev/null", 2, "only one of --csv, --compare and --summary can write to standard output"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fill(dir);
        dir.write("ground.csv", "name,date,o3\nA,1987-03-02,300\n");
        const auto before = snapshot(dir);
        const std::string command = "cd '" + dir.path().string() + "' && '" + OZONE_SITES_PROGRAM + "' -q sites.csv " + c.arguments + " 2> ../" +
                                    dir.path().filename().string() + ".err";
        const int status = std::system(command.c_str());
        const std::string said = testing::read_file(dir.path().string() + ".err");
        fs::remove(dir.path().string() + ".err");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << c.arguments << ": " << said;
        EXPECT_NE(said.find(c.saying), std::string::npos) << c.arguments << ": " << said;
        EXPECT_TRUE(snapshot(dir) == before) << c.arguments;
    }
}

// --text into the folder of an earlier run: the earlier run's series of sites no
// longer listed go, as its stations.csv names them; nothing else in the folder is
// touched.
TEST(SitesOutputs, TextReplacesTheEarlierRunsOwnOutputs) {
    TempDir dir;
    fill(dir);
    dir.write("two.csv", "name,lat,lon\nA,52.10,5.18\nB,31,10\n");
    dir.write("one.csv", "name,lat,lon\nA,52.10,5.18\n");
    ASSERT_EQ(run_sites(dir.path(), {"two.csv", "--text", "series", "-q"}).status, 0);
    dir.write("series/notes.txt", "the user's own notes");
    dir.write("series/C.txt", "a series no list of this folder names");
    const auto result = run_sites(dir.path(), {"one.csv", "--text", "series", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "series")) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"A.txt", "C.txt", "notes.txt", "stations.csv"}));
    EXPECT_TRUE(dir.read("series/stations.csv").starts_with("file,name,lat,lon\nA.txt,A,")) << dir.read("series/stations.csv");
}

// A series file that another program holds locked while it writes it (the series
// program, say) is not replaced: both styles of lock are honoured, as the series
// program honours them.
TEST(SitesOutputs, ASeriesFileLockedByAnotherProgramIsNotReplaced) {
    for (const bool record_lock : {false, true}) {
        TempDir dir;
        fill(dir);
        dir.fill({{"out/", ""}, {"out/A.txt", "being written\r\n"}});
        const int held = ::open((dir / "out/A.txt").c_str(), O_RDWR);
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(record_lock ? ::fcntl(held, F_SETLK, &whole) : ::flock(held, LOCK_EX), 0);
        const auto result = run_sites(dir.path(), {"sites.csv", "--text", "out", "-q"});
        ::close(held);
        EXPECT_EQ(result.status, 12) << result.err;
        EXPECT_NE(result.err.find("A.txt: another program holds a lock on it"), std::string::npos) << result.err;
        EXPECT_EQ(dir.read("out/A.txt"), "being written\r\n");
        EXPECT_FALSE(fs::exists(dir / "out/B.txt")) << "all or nothing";
    }
}

TEST(SitesOutputs, LinksAreFollowedAndBitsKept) {
    TempDir dir;
    fill(dir);
    dir.fill({{"real/", ""}, {"real/target.csv", old_csv}});
    fs::create_symlink("real/target.csv", dir / "link.csv");
    fs::permissions(dir / "out.csv", fs::perms::owner_read | fs::perms::owner_write);
    const auto result = run_sites(dir.path(), {"sites.csv", "--csv", "link.csv", "--netcdf", "out.csv.nc", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv")) << "the link stays a link";
    EXPECT_TRUE(dir.read("real/target.csv") == plain_csv()) << "its target holds the output";

    const auto again = run_sites(dir.path(), {"sites.csv", "--csv", "out.csv", "-q"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(fs::status(dir / "out.csv").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(dir / "out.csv.nc").permissions() & fs::perms::all), 0666 & ~mask) << "a new file";
}

// Streams take the CSV as it comes; NetCDF needs a file it can seek in.
TEST(SitesOutputs, StreamsAndDevices) {
    TempDir dir;
    fill(dir);
    const std::string expected = plain_csv();

    const auto to_stdout = run_sites(dir.path(), {"sites.csv", "--csv", "-"});
    EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
    EXPECT_TRUE(to_stdout.out == expected);

    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = testing::read_file(dir / "pipe"); });
    const auto to_fifo = run_sites(dir.path(), {"sites.csv", "--csv", "pipe", "-q"});
    reader.join();
    EXPECT_EQ(to_fifo.status, 0) << to_fifo.err;
    EXPECT_TRUE(piped == expected);

    const auto full = run_sites(dir.path(), {"sites.csv", "--csv", "/dev/full", "-q"});
    EXPECT_EQ(full.status, 12);
    EXPECT_NE(full.err.find("cannot write /dev/full"), std::string::npos) << full.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));

    for (const char* netcdf : {"-", "pipe", "/dev/null"}) {
        const auto before = snapshot(dir);
        const auto refused = run_sites(dir.path(), {"sites.csv", "--netcdf", netcdf});
        EXPECT_EQ(refused.status, 2) << netcdf << ": " << refused.err;
        EXPECT_NE(refused.err.find("--netcdf needs a regular file"), std::string::npos) << refused.err;
        EXPECT_TRUE(snapshot(dir) == before) << netcdf;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A program without its NetCDF module says so for --netcdf before anything else
// that is wrong, and writes nothing; its other outputs are written as ever.
TEST(SitesOutputs, WithoutTheNetcdfModule) {
    TempDir dir;
    fill(dir);
    fs::create_directory(dir / "bin");
    const fs::path program = dir / "bin" / "ozone_sites";
    fs::copy_file(OZONE_SITES_PROGRAM, program);
    const auto before = snapshot(dir);
    const char* const not_available = "ozone_sites: --netcdf is not available: this build has no NetCDF library (ozone_sites_netcdf.so is missing)";
    const std::vector<std::string> refused[] = {
        {"sites.csv", "--netcdf", "new.nc", "-q"},
        {"no-such-list.csv", "--netcdf", "new.nc", "-q"},
        {"sites.csv", "--netcdf", "-", "-q"},
        {"sites.csv", "--netcdf", "new.nc", "--csv", "new.csv", "--ground", "no-such-ground.txt", "-q"},
    };
    for (const std::vector<std::string>& arguments : refused) {
        const auto result = testing::run_command(dir.path(), program.string(), arguments);
        EXPECT_EQ(result.status, 2) << arguments[0] << ": " << result.err;
        EXPECT_NE(result.err.find(not_available), std::string::npos) << arguments[0] << ": " << result.err;
        EXPECT_TRUE(snapshot(dir) == before) << arguments[0];
    }
    const auto csv = testing::run_command(dir.path(), program.string(), {"sites.csv", "--csv", "new.csv", "-q"});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_TRUE(fs::exists(dir / "new.csv"));
    EXPECT_NE(testing::run_command(dir.path(), program.string(), {"--help"}).out.find("--netcdf is not available"), std::string::npos);
}

// Memory that runs out is said as such, with the status of a run that cannot write
// its outputs, whether the NetCDF library cannot be loaded or the run needs more.
TEST(SitesOutputs, OutOfMemoryIsSaidSo) {
#ifdef OZONE_SANITIZED
    GTEST_SKIP() << "a sanitized program needs its shadow memory beyond any such limit";
#endif
    TempDir dir;
    fill(dir);
    // Too little to load the NetCDF library, then too little for the run's threads.
    const struct {
        rlim_t limit;
        const char* saying;
    } cases[] = {{rlim_t{60} << 20, "out of memory"}, {rlim_t{80} << 20, "cannot start a thread (out of memory"}};
    for (const auto& c : cases) {
        const auto result =
            testing::run(testing::Launch::sites(dir.path(), {"sites.csv", "--netcdf", "out.nc", "-q", "-j4"}).with_limit(RLIMIT_AS, c.limit));
        EXPECT_EQ(result.status, 12) << (c.limit >> 20) << " MB: " << result.err;
        EXPECT_NE(result.err.find(c.saying), std::string::npos) << (c.limit >> 20) << " MB: " << result.err;
        EXPECT_FALSE(fs::exists(dir / "out.nc"));
    }
}

// Under a small open-files limit the run fails with its status, and the clean-up,
// which needs no descriptor, leaves neither the folder it made nor a temporary file.
TEST(SitesOutputs, FewOpenFilesLeaveNothingBehind) {
#ifdef OZONE_SANITIZED
    GTEST_SKIP() << "a sanitizer's own checks need descriptors that such a limit withholds";
#endif
    TempDir dir;
    fill(dir);
    std::string sites = "name,lat,lon\n";
    for (int i = 0; i < 300; ++i) sites += "S" + std::to_string(i) + ",50,5\n";
    dir.write("many.csv", sites);
    const auto before = snapshot(dir);
    int failed_in_the_run = 0;
    for (rlim_t limit = 5; limit <= 14; ++limit) {
        const auto result =
            testing::run(testing::Launch::sites(dir.path(), {"many.csv", "--text", "out", "--csv", "o.csv", "-q"}).with_limit(RLIMIT_NOFILE, limit));
        if (result.status == 127) continue;  // too few even to load the program
        if (result.status == 0) break;       // enough for the whole run
        ++failed_in_the_run;
        EXPECT_EQ(result.status, 12) << limit << ": " << result.err;
        EXPECT_NE(result.err.find("Too many open files"), std::string::npos) << limit << ": " << result.err;
        EXPECT_TRUE(snapshot(dir) == before) << limit;
        EXPECT_FALSE(fs::exists(dir / "out")) << limit;
    }
    EXPECT_GE(failed_in_the_run, 2);
}

// One long value in a column of the list costs memory once, not once per station.
TEST(SitesOutputs, ALongValueInAColumnCostsItsOwnSizeOnly) {
#ifdef OZONE_SANITIZED
    GTEST_SKIP() << "a sanitized program needs its shadow memory beyond any such limit";
#endif
    TempDir dir;
    fill(dir);
    std::string sites = "name,lat,lon,comment\n";
    for (int i = 0; i < 100; ++i) sites += "S" + std::to_string(i) + ",50,5," + (i == 7 ? std::string(4 << 20, 'x') : "short") + "\n";
    dir.write("long.csv", sites);
    const auto result =
        testing::run(testing::Launch::sites(dir.path(), {"long.csv", "--netcdf", "out.nc", "-q"}).with_limit(RLIMIT_AS, rlim_t{800} << 20));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_LT(fs::file_size(dir / "out.nc"), std::uintmax_t{16} << 20) << "the comment is stored once";
}

// A NetCDF file that cannot be written ends the run with status 12, not a crash.
TEST(SitesOutputs, NetcdfOnAFullDiskOrBeyondTheFileSizeLimit) {
    TempDir dir;
    fill(dir);
    // The file is written as it is made: the limit strikes at its start or among its
    // data chunks.
    for (const rlim_t limit : {rlim_t{16} << 10, rlim_t{64} << 10}) {
        const auto limited = testing::run(testing::Launch::sites(dir.path(), {"sites.csv", "--netcdf", "out.nc"}).with_limit(RLIMIT_FSIZE, limit));
        EXPECT_EQ(limited.status, 12) << limited.err;
        EXPECT_NE(limited.err.find("cannot write out.nc: File too large"), std::string::npos) << limited.err;
        EXPECT_FALSE(fs::exists(dir / "out.nc"));
    }
    // Among the chunks of a larger file, where HDF5 could not close the file and
    // closing it again at exit crashed the program after its diagnostic.
    TempDir example;
    for (const char* name : {"kavrin4_new.txt", "niwa_new.txt", "omi_new.txt", "sites.csv"})
        fs::copy_file(fs::path(OZONE_EXAMPLES) / name, example / name);
    for (const rlim_t limit : {rlim_t{64} << 10, rlim_t{96} << 10}) {
        const auto limited =
            testing::run(testing::Launch::sites(example.path(), {"sites.csv", "--netcdf", "out.nc"}).with_limit(RLIMIT_FSIZE, limit));
        EXPECT_EQ(limited.status, 12) << (limit >> 10) << " KB: " << limited.err;
        EXPECT_NE(limited.err.find("cannot write out.nc: File too large"), std::string::npos) << limited.err;
        EXPECT_FALSE(fs::exists(example / "out.nc"));
    }

    const testing::SmallTmpfs mounted("16k");
    if (!mounted) GTEST_SKIP() << mounted.problem();
    const auto full = run_sites(dir.path(), {"sites.csv", "--netcdf", (mounted / "out.nc").string()});
    const bool empty = fs::is_empty(mounted.path());
    EXPECT_EQ(full.status, 12) << full.err;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    EXPECT_TRUE(empty) << "no temporary file stays";
}

// What can be checked is checked before any grid file is read; what fails at the
// commit is undone, so every earlier output stays as it was.
TEST(SitesOutputs, AllOrNothing) {
    TempDir dir;
    fill(dir);
    dir.fill({{"out/", ""}, {"out/A.txt", "old A"}, {"out/B.txt/", ""}});
    const auto before = snapshot(dir);
    const auto early = run_sites(dir.path(), {"sites.csv", "--text", "out", "--csv", "out.csv"});
    EXPECT_EQ(early.status, 8) << early.err;
    EXPECT_NE(early.err.find("out/B.txt"), std::string::npos) << early.err;
    EXPECT_EQ(early.err.find("grid day"), std::string::npos) << "refused before reading";
    EXPECT_TRUE(snapshot(dir) == before);

    // A series linked into another file system cannot be renamed there.
    const testing::SmallTmpfs mounted("1m");
    if (!mounted) GTEST_SKIP() << mounted.problem();
    fs::remove(dir / "out/B.txt");
    mounted.write("B.txt", "old B");
    fs::create_symlink(mounted / "B.txt", dir / "out/B.txt");
    const auto at_commit = run_sites(dir.path(), {"sites.csv", "--text", "out", "--csv", "out.csv", "-q"});
    const std::string b = mounted.read("B.txt");
    EXPECT_EQ(at_commit.status, 12) << at_commit.err;
    EXPECT_EQ(dir.read("out/A.txt"), "old A");
    EXPECT_EQ(dir.read("out.csv"), old_csv);
    EXPECT_EQ(b, "old B");
    for (const auto& entry : fs::directory_iterator(dir / "out")) EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// A run held in its reading phase by a FIFO standing as the second satellite file.
class HeldRun {
public:
    HeldRun(const TempDir& dir, const std::vector<std::string>& arguments) : dir_(dir) {
        day_ = dir.read("omi_new.txt").substr(0, 265 * 50);
        fs::remove(dir / "omi_new.txt");
        if (::mkfifo((dir / "omi_new.txt").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
        run_.emplace(testing::Launch::sites(dir.path(), arguments));
        // Opening the FIFO waits for the run to open it, with the other grid files.
        fifo_ = ::open((dir / "omi_new.txt").c_str(), O_WRONLY);
    }
    ~HeldRun() {
        if (fifo_ >= 0) ::close(fifo_);
    }
    testing::StartedProgram& program() { return *run_; }
    testing::Ending release() {
        if (::write(fifo_, day_.data(), day_.size()) != static_cast<ssize_t>(day_.size())) throw std::runtime_error("write");
        ::close(fifo_);
        fifo_ = -1;
        testing::Ending ending = run_->wait();
        fs::remove(dir_ / "omi_new.txt");
        return ending;
    }

private:
    const TempDir& dir_;
    std::string day_;
    int fifo_ = -1;
    std::optional<testing::StartedProgram> run_;
};

// Whether another process comes to hold `path` locked within five seconds.
bool held_locked(const fs::path& path) {
    for (int tries = 0; tries < 500; ++tries) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);
        if (held) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Two runs writing the same outputs: one whole result, never a mix.
TEST(SitesOutputs, TwoRunsAtOnce) {
    TempDir dir;
    fill(dir);
    dir.write("other.csv", "name,lat,lon\nC,60,20\nA,40,-10\n");
    HeldRun first(dir, {"sites.csv", "--text", "out", "--csv", "out.csv", "-q"});
    // The first run has opened the grid files; the second starts once it holds its
    // outputs too.
    ASSERT_TRUE(held_locked(dir / "out.csv")) << "the first run never locked out.csv";
    const auto second = run_sites(dir.path(), {"other.csv", "--text", "out", "--csv", "out.csv", "-q"});
    EXPECT_EQ(second.status, 12) << second.err;
    EXPECT_NE(second.err.find("another program holds a lock on it"), std::string::npos) << second.err;
    const testing::Ending ending = first.release();
    EXPECT_EQ(ending.status, 0) << ending.err;
    // Every output from the first run: its sites, and nothing of the second's.
    const std::string csv = dir.read("out.csv");
    EXPECT_NE(csv.find("\nB,"), std::string::npos);
    EXPECT_EQ(csv.find("\nC,"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "out/B.txt"));
    EXPECT_FALSE(fs::exists(dir / "out/C.txt"));
}

// Whenever a catchable signal arrives, the run ends by it and leaves no temporary
// file or folder, and no folder it created; outputs are all old or all new.
TEST(SitesOutputs, SignalsAtAnyMomentLeaveNothingBehind) {
    const int runs = std::getenv("OZONE_SIGNAL_RUNS") ? std::atoi(std::getenv("OZONE_SIGNAL_RUNS")) : 60;
    TempDir dir;
    fill(dir);
    std::mt19937 random(12345);
    for (int run = 0; run < runs; ++run) {
        const int signal = run % 2 ? SIGINT : SIGTERM;
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 12000)(random));
        testing::StartedProgram program(
            testing::Launch::sites(dir.path(), {"sites.csv", "--text", "fresh", "--csv", "out.csv", "--netcdf", "out.nc", "-q"}));
        std::this_thread::sleep_for(delay);
        program.signal(signal);
        const testing::Ending ending = program.wait();
        const std::string label = "run " + std::to_string(run) + " after " + std::to_string(delay.count()) + " us: " + ending.err;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            ASSERT_NE(entry.path().filename().string().front(), '.') << label << ": left " << entry.path();
        }
        if (ending.signal != 0) {
            ASSERT_EQ(ending.signal, signal) << label;
            const bool written = ending.err.find("every output was written") != std::string::npos;
            ASSERT_EQ(fs::exists(dir / "fresh"), written) << label;
            ASSERT_EQ(dir.read("out.csv") == old_csv, !written) << label;
        } else {
            ASSERT_EQ(ending.status, 0) << label;
        }
        fs::remove_all(dir / "fresh");
        fs::remove(dir / "out.nc");
        dir.write("out.csv", old_csv);
    }
}

// A signal that arrives while the outputs are renamed into place waits for the
// renaming to end, and its message says that the outputs were written.
TEST(SitesOutputs, SignalDuringTheCommit) {
    TempDir dir;
    fill(dir);
    fs::create_directory(dir / "out");
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (dir / "out").c_str(), IN_MOVED_TO), 0);
    testing::StartedProgram program(testing::Launch::sites(dir.path(), {"sites.csv", "--text", "out", "--csv", "out.csv", "-q"}));
    char events[4096];
    ASSERT_GT(::read(watch, events, sizeof events), 0) << "the first series renamed into place";
    program.signal(SIGTERM);
    ::close(watch);
    const testing::Ending ending = program.wait();
    if (ending.signal != 0) {
        EXPECT_EQ(ending.signal, SIGTERM);
        EXPECT_NE(ending.err.find("every output was written"), std::string::npos) << ending.err;
    } else {
        EXPECT_EQ(ending.status, 0) << ending.err;
    }
    EXPECT_TRUE(dir.read("out.csv") == plain_csv()) << "every output is new";
    EXPECT_TRUE(fs::exists(dir / "out/B.txt"));
}

// A signal during the writing of many text series ends the run at once, whatever -j.
TEST(SitesOutputs, SignalsEndTheRunPromptly) {
    TempDir dir;
    fill(dir);
    std::string many = "name,lat,lon\n";
    for (int i = 0; i < 3000; ++i) many += "s" + std::to_string(i) + "," + std::to_string(31 + i % 49) + "," + std::to_string(-25 + i % 60) + "\n";
    dir.write("many.csv", many);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    fs::create_directory(dir / "series");
    ASSERT_GE(::inotify_add_watch(watch, (dir / "series").c_str(), IN_CREATE), 0);
    testing::StartedProgram program(testing::Launch::sites(dir.path(), {"many.csv", "--text", "series", "-j16", "-q"}));
    // The temporary folder appears at the reservation; its files fill after the reading.
    char events[4096];
    ASSERT_GT(::read(watch, events, sizeof events), 0);
    ::close(watch);
    const fs::path temporary = fs::directory_iterator(dir / "series")->path();
    // The last file made at the reservation; the first written once the reading is over.
    std::error_code error;
    while (!fs::exists(temporary / "s2999.txt")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (fs::file_size(temporary / "s0.txt", error) == 0 && !error) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto sent = std::chrono::steady_clock::now();
    program.signal(SIGINT);
    const testing::Ending ending = program.wait();
    const auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(ending.signal, SIGINT) << ending.err;
    EXPECT_LT(took, std::chrono::milliseconds(1000))
        << "ended " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms after";
    EXPECT_TRUE(fs::is_empty(dir / "series"));
}

// Names: what the file system cannot keep apart is refused before any work.
TEST(SitesOutputs, NamesTheFileSystemCannotHold) {
    TempDir dir;
    fill(dir);
    dir.write("long.csv", "name,lat,lon\n" + std::string(252, 'a') + ",52,5\n");
    const auto too_long = run_sites(dir.path(), {"long.csv", "--text", "out", "-q"});
    EXPECT_EQ(too_long.status, 4) << too_long.err;
    EXPECT_NE(too_long.err.find("long.csv, line 2, column 1"), std::string::npos) << too_long.err;
    EXPECT_TRUE(run_sites(dir.path(), {"long.csv", "--csv", "x.csv", "-q"}).status == 0) << "not a file name without --text";

    const std::string long_output(240, 'o');
    const auto fits = run_sites(dir.path(), {"sites.csv", "--csv", long_output, "-q"});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_TRUE(dir.read(long_output) == plain_csv());
}

}  // namespace
}  // namespace ozone
