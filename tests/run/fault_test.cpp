// SPDX-License-Identifier: Apache-2.0
// Failing files and bad input, end to end: the exit status, the diagnostic naming
// the file, and the exact state of every file afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/grid_text.h"
#include "support/launch.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"

namespace ozone {
namespace {

using testing::grid_day_text;
using testing::run_program;
using testing::TempDir;

const std::string site_input = "52.0 5.0\n";
const std::string site_record = " 52.00  5.00\r\n";
const std::string old_series = "an old series that must survive\r\n";
const std::string old_site = "an old site record\r\n";
const char* const grid_files[] = {"kavrin4_new.txt", "niwa_new.txt", "omi_new.txt"};

int smooth(int row, int col) { return 250 + row + col; }

std::string days(int year, int month, int first_day, int count) {
    std::string text;
    for (int d = 0; d < count; ++d) text += grid_day_text(year, month, first_day + d, smooth);
    return text;
}

// A folder with small grid files of every kind and old output files.
void fill(const TempDir& dir) {
    dir.fill({{"kavrin4_new.txt", days(1987, 3, 1, 3)},
              {"niwa_new.txt", days(1987, 3, 2, 2)},
              {"omi_new.txt", days(2005, 1, 1, 30)},
              {"timeseries.txt", old_series},
              {"latit_longit.txt", old_site}});
}

// The series of a run without faults.
const std::string& complete_series() {
    static const std::string series = [] {
        TempDir dir;
        fill(dir);
        const auto result = run_program(dir.path(), site_input);
        EXPECT_EQ(result.status, 0) << result.err;
        return dir.read("timeseries.txt");
    }();
    return series;
}

std::size_t header_and_merged_size() {
    const std::string& series = complete_series();
    return series.find(" 2005  1  1");
}

// `series` is the start of the complete series, in whole lines.
void expect_whole_lines(const std::string& series) {
    const std::string& complete = complete_series();
    ASSERT_LE(series.size(), complete.size());
    ASSERT_EQ(complete.compare(0, series.size(), series), 0) << "not a prefix of the series";
    ASSERT_TRUE(series.empty() || series.ends_with("\r\n")) << "a torn last line";
}

// ... and the longest such start within `limit` bytes.
void expect_whole_lines_within(const std::string& series, std::size_t limit) {
    expect_whole_lines(series);
    ASSERT_LE(series.size(), limit);
    const std::size_t next_end = complete_series().find("\r\n", series.size());
    ASSERT_GT(next_end + 2, limit) << "a whole line that fitted was lost";
}

TEST(Faults, SeriesFileHitsASizeLimit) {
    struct Case {
        const char* phase;
        std::size_t limit;
    } cases[] = {
        {"header", 200},
        {"merged days", 450'000},
        {"append", header_and_merged_size() + 700},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fill(dir);
        dir.write("timeseries.txt", std::string(2'000'000, 'o'));
        const auto result = run_program(dir.path(), site_input, static_cast<long>(c.limit));
        EXPECT_EQ(result.status, 12) << c.phase;
        EXPECT_NE(result.err.find("timeseries.txt"), std::string::npos) << c.phase << ": " << result.err;
        EXPECT_EQ(result.out.find("END OF CALCULATIONS"), std::string::npos) << c.phase;
        EXPECT_EQ(dir.read("latit_longit.txt"), site_record) << c.phase;
        expect_whole_lines_within(dir.read("timeseries.txt"), c.limit);
    }
}

TEST(Faults, SeriesFileOnAFullDevice) {
    TempDir dir;
    fill(dir);
    std::filesystem::remove(dir / "timeseries.txt");
    std::filesystem::create_symlink("/dev/full", dir / "timeseries.txt");
    const auto result = run_program(dir.path(), site_input);
    EXPECT_EQ(result.status, 12);
    EXPECT_NE(result.err.find("timeseries.txt"), std::string::npos) << result.err;
    EXPECT_EQ(dir.read("latit_longit.txt"), site_record);
}

// A small file system that fills up for real; the grid files stay outside it.
TEST(Faults, SeriesFileOnAFullDisk) {
    TempDir dir;
    fill(dir);
    const testing::SmallTmpfs mounted("64k");
    if (!mounted) GTEST_SKIP() << mounted.problem();
    for (const char* name : grid_files) std::filesystem::create_symlink(dir / name, mounted / name);
    const auto result = run_program(mounted.path(), site_input);
    const std::string series = mounted.read("timeseries.txt");
    EXPECT_EQ(result.status, 12);
    EXPECT_NE(result.err.find("timeseries.txt"), std::string::npos) << result.err;
    expect_whole_lines(series);
    EXPECT_GT(series.size(), 50'000u);
}

TEST(Faults, FolderWhereNothingCanBeCreated) {
    const testing::SmallTmpfs mounted("64k", true);
    if (!mounted) GTEST_SKIP() << mounted.problem();
    const auto result = run_program(mounted.path(), site_input);
    EXPECT_EQ(result.status, 12);
    EXPECT_EQ(result.out, "") << "fails before the dialog";
    EXPECT_NE(result.err.find("kavrin4_new.txt"), std::string::npos) << result.err;
}

TEST(Faults, DirectoryUnderEachName) {
    struct Case {
        const char* name;
        bool dialog_shown;
        std::string series;  // the series file afterwards ("" when it is the directory)
    } cases[] = {
        {"kavrin4_new.txt", true, old_series},
        {"niwa_new.txt", true, old_series},
        {"omi_new.txt", true, complete_series().substr(0, header_and_merged_size())},
        {"latit_longit.txt", true, old_series},
        {"timeseries.txt", true, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fill(dir);
        std::filesystem::remove(dir / c.name);
        std::filesystem::create_directory(dir / c.name);
        const auto result = run_program(dir.path(), site_input);
        EXPECT_EQ(result.status, 8) << c.name;
        EXPECT_NE(result.err.find(c.name), std::string::npos) << c.name << ": " << result.err;
        EXPECT_NE(result.out.find("READ latitude"), std::string::npos) << c.name;
        EXPECT_EQ(result.out.find("END OF CALCULATIONS"), std::string::npos) << c.name;
        const std::string name = c.name;
        if (name != "timeseries.txt") {
            EXPECT_EQ(dir.read("timeseries.txt"), c.series) << c.name;
        }
        if (name != "latit_longit.txt") {
            EXPECT_EQ(dir.read("latit_longit.txt"), site_record) << c.name;
        }
    }
}

TEST(Faults, ConsoleInputEndsEarly) {
    for (const char* input : {"", "\n\n", "52.1", "52.1\n", "52.1,", ",", "1*\n", "52.1 ,\n"}) {
        TempDir dir;
        fill(dir);
        const auto result = run_program(dir.path(), input);
        EXPECT_EQ(result.status, 12) << '"' << input << '"';
        EXPECT_NE(result.err.find("standard input"), std::string::npos) << result.err;
        EXPECT_EQ(dir.read("latit_longit.txt"), old_site) << '"' << input << '"';
        EXPECT_EQ(dir.read("timeseries.txt"), old_series) << '"' << input << '"';
    }
}

TEST(Faults, BadFieldInEachGridFile) {
    struct Case {
        const char* file;
        std::size_t record;  // 0-based record of the file
        std::size_t column;  // 1-based
        std::string text;    // written over the columns from there
        int status;
        std::string series;
    } cases[] = {
        {"kavrin4_new.txt", 60, 22, "x", 4, old_series},
        {"kavrin4_new.txt", 3, 13, "8x", 4, old_series},  // the latitude field, read but not used
        {"niwa_new.txt", 99, 263, "?", 4, old_series},
        {"niwa_new.txt", 0, 12, "  1E999", 8, old_series},  // beyond single precision
        {"omi_new.txt", 50 * 7 + 4, 2, "9-9", 4, complete_series().substr(0, complete_series().find(" 2005  1  8"))},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fill(dir);
        std::string grid = dir.read(c.file);
        grid.replace(c.record * 265 + c.column - 1, c.text.size(), c.text);
        dir.write(c.file, grid);
        const auto result = run_program(dir.path(), site_input);
        EXPECT_EQ(result.status, c.status) << c.file << " " << c.text;
        EXPECT_NE(result.err.find(std::string(c.file) + ", line " + std::to_string(c.record + 1)), std::string::npos) << result.err;
        EXPECT_EQ(dir.read("timeseries.txt"), c.series) << c.file << " " << c.text;
        EXPECT_EQ(dir.read("latit_longit.txt"), site_record);
    }
}

// A grid file replaced by a FIFO: the run that reads it waits there until the test
// writes, so the test knows which phase the run is in without sleeping.
class HeldGridFile {
public:
    HeldGridFile(const TempDir& dir, const char* name) : path_(dir / name), content_(dir.read(name)) {
        std::filesystem::remove(path_);
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    }
    ~HeldGridFile() { close(); }

    // Waits until the run opens the file (it opens all five at its start).
    void open() { fd_ = ::open(path_.c_str(), O_WRONLY); }
    // Writes the file's first `days` days; more than a pipe holds, so that this
    // returns only once the run is reading.
    void write_days(std::size_t first, std::size_t days) {
        const std::string part = content_.substr(first * 50 * 265, days * 50 * 265);
        ASSERT_EQ(::write(fd_, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    }
    std::size_t days() const { return content_.size() / (50 * 265); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    std::filesystem::path path_;
    std::string content_;
    int fd_ = -1;
};

// A run that waits on its FIFO grid file, its site given and its input closed.
struct HeldRun {
    HeldRun(const TempDir& dir, const char* held_name) : held(dir, held_name), run(dir.path()) {
        held.open();
        run.write_input(site_input);
        run.close_input();
    }
    HeldGridFile held;  // made first: the FIFO stands before the run starts
    testing::StartedProgram run;
};

// A run stopped by a termination signal ends as that signal ends a process, and
// leaves each output with its old content or a start of its new lines, never a mix.
TEST(Faults, TerminationSignalsLeaveNoMixedSeries) {
    const std::string long_old_series = std::string(2'000'000, 'o');
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (const bool in_append : {false, true}) {
            const std::string label = std::string(strsignal(signal)) + (in_append ? ", appending" : ", loading");
            TempDir dir;
            fill(dir);
            dir.write("timeseries.txt", long_old_series);
            HeldRun held_run(dir, in_append ? "omi_new.txt" : "kavrin4_new.txt");
            ASSERT_TRUE(held_run.run.wait_for_output("Wait - program is running")) << label;
            if (in_append) held_run.held.write_days(0, 10);  // returns once the append has begun
            held_run.run.signal(signal);
            const testing::Ending ending = held_run.run.wait();
            EXPECT_FALSE(ending.exited) << label << ": status " << ending.status << " " << ending.err;
            EXPECT_EQ(ending.signal, signal) << label;
            EXPECT_EQ(dir.read("latit_longit.txt"), site_record) << label;
            const std::string series = dir.read("timeseries.txt");
            if (in_append) {
                expect_whole_lines(series);
                EXPECT_GT(series.size(), 0u) << label;
            } else {
                EXPECT_TRUE(series == long_old_series) << label << ": the old series must stay until the series is written";
            }
        }
    }
}

// Another holder's lock, of either style, on either output: the run writes nothing
// to that file.
TEST(Faults, LockedOutputFiles) {
    struct Case {
        const char* file;
        bool with_flock;
    } cases[] = {{"latit_longit.txt", true}, {"latit_longit.txt", false}, {"timeseries.txt", true}, {"timeseries.txt", false}};
    for (const Case& c : cases) {
        const std::string label = std::string(c.file) + (c.with_flock ? ", flock" : ", fcntl");
        TempDir dir;
        fill(dir);
        const int fd = ::open((dir / c.file).c_str(), O_RDWR);
        if (c.with_flock) {
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        } else {
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            ASSERT_EQ(::fcntl(fd, F_SETLK, &whole), 0);
        }
        const auto result = run_program(dir.path(), site_input);
        ::close(fd);
        EXPECT_EQ(result.status, 12) << label;
        EXPECT_NE(result.err.find(std::string("cannot write ") + c.file + ": another program holds a lock on it"), std::string::npos)
            << label << ": " << result.err;
        EXPECT_EQ(dir.read("timeseries.txt"), old_series) << label;
        EXPECT_EQ(dir.read("latit_longit.txt"), std::string(c.file) == "latit_longit.txt" ? old_site : site_record) << label;
    }
}

// Two runs at once in one folder: one complete series, one clear failure.
TEST(Faults, ConcurrentRunsGiveOneSeriesAndOneFailure) {
    TempDir dir;
    fill(dir);
    HeldRun first(dir, "kavrin4_new.txt");
    ASSERT_TRUE(first.run.wait_for_output("Wait - program is running"));  // its site record is written and locked

    const auto second = run_program(dir.path(), "45.0 10.0\n");
    EXPECT_EQ(second.status, 12);
    EXPECT_NE(second.err.find("cannot write latit_longit.txt: another program holds a lock on it"), std::string::npos) << second.err;

    first.held.write_days(0, first.held.days());
    first.held.close();
    const testing::Ending ending = first.run.wait();
    EXPECT_EQ(ending.status, 0) << ending.err;
    EXPECT_EQ(dir.read("latit_longit.txt"), site_record);
    EXPECT_TRUE(dir.read("timeseries.txt") == complete_series());
}

// The series program holds its outputs locked from their opening, through the
// dialog: the many-sites command writing a series of the same name into the folder
// meanwhile finds it locked and replaces nothing, and the typed site's series lands
// under its name.
TEST(Faults, OutputsLockedBeforeTheDialog) {
    TempDir dir;
    fill(dir);
    dir.write("sites.csv", "name,lat,lon\ntimeseries,45,10\n");
    testing::StartedProgram series(dir.path());
    ASSERT_TRUE(series.wait_for_output("READ latitude and longitude"));  // held in its dialog

    const auto sites = testing::run_sites(dir.path(), {"sites.csv", "--text", ".", "-q"});
    EXPECT_EQ(sites.status, 12) << sites.err;
    EXPECT_NE(sites.err.find("timeseries.txt: another program holds a lock on it"), std::string::npos) << sites.err;
    EXPECT_TRUE(dir.read("timeseries.txt") == old_series);

    series.write_input(site_input);
    series.close_input();
    const testing::Ending ending = series.wait();
    EXPECT_EQ(ending.status, 0) << ending.err;
    EXPECT_TRUE(dir.read("timeseries.txt") == complete_series());
}

// What stands under the series' name is not a file the run may write over.
TEST(Faults, OddThingsUnderTheOutputNames) {
    struct Case {
        const char* label;
        void (*arrange)(const TempDir&);
        const char* saying;
        bool site_record_written;
    } cases[] = {
        {"symbolic link loop",
         [](const TempDir& d) {
             std::filesystem::remove(d / "timeseries.txt");
             std::filesystem::create_symlink("timeseries.txt", d / "timeseries.txt");
         },
         "cannot write timeseries.txt: Too many levels of symbolic links", true},
        {"hard link to the site record",
         [](const TempDir& d) {
             std::filesystem::remove(d / "timeseries.txt");
             std::filesystem::create_hard_link(d / "latit_longit.txt", d / "timeseries.txt");
         },
         "cannot write latit_longit.txt: it is the same file as timeseries.txt", false},
        {"link to a grid file",
         [](const TempDir& d) {
             std::filesystem::remove(d / "timeseries.txt");
             std::filesystem::create_symlink("omi_new.txt", d / "timeseries.txt");
         },
         "cannot write timeseries.txt: it is the same file as omi_new.txt", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fill(dir);
        const std::string omi = dir.read("omi_new.txt");
        c.arrange(dir);
        const std::string site_before = dir.read("latit_longit.txt");
        const auto result = run_program(dir.path(), site_input);
        EXPECT_EQ(result.status, 12) << c.label;
        EXPECT_NE(result.err.find(c.saying), std::string::npos) << c.label << ": " << result.err;
        EXPECT_EQ(result.err.find("cannot create"), std::string::npos) << c.label;
        EXPECT_EQ(dir.read("omi_new.txt"), omi) << c.label;
        EXPECT_EQ(dir.read("latit_longit.txt"), c.site_record_written ? site_record : site_before) << c.label;
    }
}

// Something else shortens the series while the run writes it: the run stops rather
// than write after a gap, and nothing lengthens the file again.
TEST(Faults, SeriesShortenedByAnotherProgram) {
    TempDir dir;
    fill(dir);
    HeldRun held_run(dir, "omi_new.txt");
    held_run.held.write_days(0, 10);
    std::filesystem::resize_file(dir / "timeseries.txt", 0);
    held_run.held.write_days(10, held_run.held.days() - 10);
    held_run.held.close();
    const testing::Ending ending = held_run.run.wait();
    EXPECT_EQ(ending.status, 12);
    EXPECT_NE(ending.err.find("cannot write timeseries.txt: another program shortened it"), std::string::npos) << ending.err;
    EXPECT_EQ(std::filesystem::file_size(dir / "timeseries.txt"), 0u);
}

// Standard input as parents leave it: very long lines, a directory, a pipe left
// non-blocking, a regular file shared by runs one after another.
TEST(Faults, ConsoleLinesOfAnyLength) {
    struct Case {
        std::string input;
        int status;
        const char* record_or_saying;
    } cases[] = {
        {std::string(3 << 20, ' ') + "52.10 5.18\n", 0, " 52.10  5.18\r\n"},
        {"52.10" + std::string(3 << 20, ' ') + "5.18\n", 0, " 52.10  5.18\r\n"},
        {"52.10 " + std::string(3 << 20, '0') + "5.18\n", 0, " 52.10  5.18\r\n"},
        {"52.10" + std::string(3 << 20, ' ') + "5.1x8\n", 4, "line 1, column 3145737"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto result = run_program(dir.path(), c.input);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 0) {
            EXPECT_EQ(dir.read("latit_longit.txt"), c.record_or_saying);
        } else {
            EXPECT_NE(result.err.find(c.record_or_saying), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("  ... "), std::string::npos) << "a part of the line, marked as such: " << result.err;
        }
    }
}

TEST(Faults, StandardInputThatIsADirectory) {
    TempDir dir;
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    testing::StartedProgram run(dir.path(), folder);
    ::close(folder);
    const testing::Ending ending = run.wait();
    EXPECT_EQ(ending.status, 12);
    EXPECT_NE(ending.err.find("cannot read standard input: Is a directory"), std::string::npos) << ending.err;
}

TEST(Faults, StandardInputLeftNonBlocking) {
    TempDir dir;
    int input[2];
    ASSERT_EQ(::pipe2(input, O_NONBLOCK), 0);
    testing::StartedProgram run(dir.path(), input[0]);
    ::close(input[0]);
    ASSERT_TRUE(run.wait_for_output("READ latitude"));
    ASSERT_EQ(::write(input[1], site_input.data(), site_input.size()), static_cast<ssize_t>(site_input.size()));
    ::close(input[1]);
    const testing::Ending ending = run.wait();
    EXPECT_EQ(ending.status, 0) << ending.err;
    EXPECT_EQ(dir.read("latit_longit.txt"), site_record);
}

// { (cd a && ozone_series); (cd b && ozone_series); } < sites.txt
TEST(Faults, RunsSharingAStandardInputFileTakeALineEach) {
    TempDir input_dir;
    input_dir.write("sites.txt", "52.0 5.0 and a comment\n45.0,\n10.0\n60.0 1.0\n");
    const int shared = ::open((input_dir / "sites.txt").c_str(), O_RDONLY);
    const char* records[] = {" 52.00  5.00\r\n", " 45.00 10.00\r\n", " 60.00  1.00\r\n"};
    for (const char* record : records) {
        TempDir dir;
        testing::StartedProgram run(dir.path(), shared);
        const testing::Ending ending = run.wait();
        EXPECT_EQ(ending.status, 0) << ending.err;
        EXPECT_EQ(dir.read("latit_longit.txt"), record);
    }
    ::close(shared);
}

// Under an address-space limit the run ends with a diagnostic and status 12, never
// with an exception escaping: try limits until memory runs out at some point.
TEST(Faults, OutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than any limit tried here";
#else
    int ran_out = 0;
    for (long limit = 2 << 20; limit <= 16 << 20; limit += 256 << 10) {
        TempDir dir;
        fill(dir);
        testing::StartedProgram run(testing::Launch::series(dir.path()).with_limit(RLIMIT_AS, static_cast<rlim_t>(limit)));
        const testing::Ending ending = run.wait();
        const std::string& err = ending.err;
        ASSERT_TRUE(ending.exited) << limit << ": ended by signal " << ending.signal << "\n" << err;
        const int code = ending.status;
        ASSERT_TRUE(code == 12 || code == 127) << limit << ": status " << code << "\n" << err;  // 127: could not even start
        if (err.find("out of memory") != std::string::npos) ++ran_out;
    }
    EXPECT_GT(ran_out, 0) << "no limit made the run itself run out of memory";
#endif
}

}  // namespace
}  // namespace ozone
