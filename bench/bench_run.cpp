// SPDX-License-Identifier: Apache-2.0
// Times whole runs of the program against `wc -l` over the same grid files, with a
// warm page cache, and reports the program's peak resident memory.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct RunFigures {
    double seconds;
    long peak_kilobytes;
};

// Runs `argv` in `folder` with standard input from `input` (or /dev/null) and
// standard output discarded, standard error too when `quiet`.
RunFigures run_once(const std::vector<std::string>& argv, const std::string& folder, const std::string& input, bool quiet = false) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        if (quiet) ::dup2(out, 2);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_run: %s failed\n", argv[0].c_str());
        std::exit(1);
    }
    return {seconds, usage.ru_maxrss};
}

struct Command {
    std::vector<std::string> argv;
    std::string input;   // standard input, or empty for /dev/null
    bool quiet = false;  // standard error discarded too
    // The file or folder the command writes, removed before each timed run unless
    // `replacing`: removing the earlier output costs what the earlier output's size
    // and the disk make it (on a disk mounted to discard freed blocks, a wait for the
    // device), not what this run's work does.
    std::string output{};
    bool replacing = false;
};

RunFigures run_command(const Command& command, const std::string& folder) {
    if (!command.output.empty() && !command.replacing) std::filesystem::remove_all(std::filesystem::path(folder) / command.output);
    return run_once(command.argv, folder, command.input, command.quiet);
}

// Runs the commands in turn, `runs` rounds, so that a drift of the machine's speed
// touches all of them alike; the median time and the highest peak memory of each.
std::vector<RunFigures> medians_interleaved(int runs, const std::vector<Command>& commands, const std::string& folder) {
    for (const Command& command : commands) run_command(command, folder);  // warms the page cache
    std::vector<std::vector<RunFigures>> figures(commands.size());
    for (int round = 0; round < runs; ++round) {
        for (std::size_t c = 0; c < commands.size(); ++c) figures[c].push_back(run_command(commands[c], folder));
    }
    std::vector<RunFigures> medians;
    for (std::vector<RunFigures>& runs_of_one : figures) {
        std::sort(runs_of_one.begin(), runs_of_one.end(), [](const RunFigures& a, const RunFigures& b) { return a.seconds < b.seconds; });
        RunFigures median = runs_of_one[runs_of_one.size() / 2];
        for (const RunFigures& f : runs_of_one) median.peak_kilobytes = std::max(median.peak_kilobytes, f.peak_kilobytes);
        medians.push_back(median);
    }
    return medians;
}

// A list of `count` sites spread evenly over the grid's area (a low-discrepancy
// sequence), with two decimals as a station list would have them. With
// `numbered_every`, a column woudc_id gives every so many sites, from the first on,
// its number in the list (the ground stations); with `numbered_only`, only those
// sites are listed.
std::string write_site_list(const std::filesystem::path& path, int count, int numbered_every = 0, bool numbered_only = false) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "bench_run: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fputs(numbered_every > 0 ? "name,lat,lon,woudc_id\n" : "name,lat,lon\n", f);
    for (int i = 1; i <= count; ++i) {
        const bool numbered = numbered_every > 0 && (i - 1) % numbered_every == 0;
        if (numbered_only && !numbered) continue;
        const double a = std::fmod(0.5 + i * 0.7548776662466927, 1.0);
        const double b = std::fmod(0.5 + i * 0.5698402909980532, 1.0);
        std::fprintf(f, "site%04d,%.2f,%.2f", i, 31.0 + 49.0 * a, -25.0 + 60.0 * b);
        if (numbered_every > 0) std::fputc(',', f);
        if (numbered) std::fprintf(f, "%d", i);
        std::fputc('\n', f);
    }
    std::fclose(f);
    return path.string();
}

// The many-sites command: 1000 sites to NetCDF and to CSV, 100 and 1 to text
// series, each against its target ratio to wc -l, each writing a new output; and
// the same run replacing its earlier output, in the same rounds.
void time_sites(const std::string& sites_program, const std::string& data, int runs, const Command& wc) {
    const std::filesystem::path out = std::filesystem::absolute(data) / "sites-out";
    std::filesystem::create_directories(out);
    struct Case {
        int sites;
        std::vector<std::string> output;
        const char* label;
        double target;
    } cases[] = {
        {1000, {"--netcdf", (out / "sites.nc").string()}, "1000 sites, NetCDF", 6.0},
        {1000, {"--csv", (out / "sites.csv").string()}, "1000 sites, CSV   ", 15.0},
        {100, {"--text", (out / "text100").string()}, "100 sites, text   ", 3.0},
        {1, {"--text", (out / "text1").string()}, "1 site, text      ", 1.0},
    };
    for (const Case& c : cases) {
        const std::string list = write_site_list(out / ("sites-" + std::to_string(c.sites) + ".csv"), c.sites);
        std::vector<std::string> argv = {sites_program, "--quiet", "-C", data, list};
        argv.insert(argv.end(), c.output.begin(), c.output.end());
        const Command fresh{argv, "", false, c.output[1]};
        // Its own output, which the same command wrote a round before.
        Command replacing = fresh;
        const std::filesystem::path fresh_output(c.output[1]);
        replacing.output = (fresh_output.parent_path() / ("replaced-" + fresh_output.filename().string())).string();
        replacing.argv.back() = replacing.output;
        replacing.replacing = true;
        const std::vector<RunFigures> figures = medians_interleaved(runs, {fresh, wc, replacing}, data);
        const double rss_mb = static_cast<double>(figures[0].peak_kilobytes) / 1024.0;
        const double ratio = figures[0].seconds / figures[1].seconds;
        std::printf(
            "ozone_sites, %s: median %.3f s, wc -l in the same rounds %.3f s (ratio %.2f, target %.0f: %s), peak resident memory %.1f MB "
            "(bound %.1f MB); %.3f s replacing the earlier output\n",
            c.label, figures[0].seconds, figures[1].seconds, ratio, c.target, ratio <= c.target ? "met" : "MISSED", rss_mb, 32.0 + 0.3 * c.sites,
            figures[2].seconds);
    }
}

// 1000 sites to NetCDF with ground data for every tenth from a master file of about
// a million records (made once, from the grids, by `generator`), against the same
// run without it.
void time_ground(const std::string& sites_program, const std::string& generator, const std::string& data, int runs) {
    const std::filesystem::path out = std::filesystem::absolute(data) / "sites-out";
    const std::filesystem::path ground = std::filesystem::absolute(data) / "ground";
    std::filesystem::create_directories(ground);
    const std::string list = write_site_list(ground / "sites.csv", 1000, 10);
    const std::string master = (ground / "master.txt").string();
    if (!std::filesystem::exists(master)) {
        std::printf("generating ground data for 100 of the 1000 sites in %s ...\n", ground.c_str());
        const std::string stations = write_site_list(ground / "stations.csv", 1000, 10, true);
        const std::string series = (ground / "series.csv").string();
        run_once({sites_program, "--quiet", "-C", data, stations, "--csv", series}, data, "");
        run_once({generator, series, list, ground.string(), "100", "1000000"}, data, "");
        std::filesystem::remove(series);
    }
    std::size_t records = 0;
    if (std::FILE* f = std::fopen(master.c_str(), "r")) {
        for (int c; (c = std::fgetc(f)) != EOF;) records += c == '\n';
        std::fclose(f);
    }
    const std::vector<std::string> without = {sites_program, "--quiet", "-C", data, list, "--netcdf", (out / "without-ground.nc").string()};
    const std::vector<std::string> with = {sites_program, "--quiet", "-C", data, list, "--netcdf", (out / "with-ground.nc").string(),
                                           "--ground",    master};
    const std::vector<RunFigures> figures = medians_interleaved(runs, {{with, "", true, with[6]}, {without, "", true, without[6]}}, data);
    const double ratio = figures[0].seconds / figures[1].seconds;
    std::printf(
        "ozone_sites, 1000 sites, NetCDF, ground data for 100 (%zu records): median %.3f s, %.3f s without in the same rounds (ratio %.2f, "
        "target 1.20: %s), peak resident memory %.1f MB\n",
        records, figures[0].seconds, figures[1].seconds, ratio, ratio <= 1.2 ? "met" : "MISSED",
        static_cast<double>(figures[0].peak_kilobytes) / 1024.0);
}

// 3000 sites to NetCDF on the one-day input: every station-day but one day's is the
// fill value, which the chunks must code, not store.
void time_sparse(const std::string& sites_program, const std::string& one_day, int runs) {
    const std::filesystem::path out = std::filesystem::absolute(one_day) / "sites-out";
    std::filesystem::create_directories(out);
    const std::string list = write_site_list(out / "sites-3000.csv", 3000);
    const std::string file = (out / "sparse.nc").string();
    const std::vector<std::string> argv = {sites_program, "--quiet", "-C", one_day, list, "--netcdf", file};
    // The file of the last timed run stays.
    const RunFigures figures = medians_interleaved(runs, {{argv, "", true, file}}, one_day)[0];
    const auto size = std::filesystem::file_size(file);
    std::printf("ozone_sites, 3000 sites, NetCDF, one day of data: median %.3f s, file %.2f MB (%.3f bytes a station-day)\n", figures.seconds,
                static_cast<double>(size) / 1e6, static_cast<double>(size) / (3000.0 * 20089.0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 7) {
        std::fprintf(stderr, "usage: bench_run PROGRAM DATA_FOLDER ONE_DAY_FOLDER RUNS [SITES_PROGRAM [GROUND_GENERATOR]]\n");
        return 2;
    }
    const std::string program = std::filesystem::absolute(argv[1]).string();
    const std::string data = argv[2];
    const std::string one_day = argv[3];
    const int runs = std::max(1, std::atoi(argv[4]));
    const std::vector<std::string> grid_files = {"kavrin4_new.txt", "niwa_new.txt", "omi_new.txt"};

    std::uintmax_t bytes = 0;
    for (const std::string& name : grid_files) bytes += std::filesystem::file_size(std::filesystem::path(data) / name);
    const std::string site = (std::filesystem::absolute(data) / "site-input.txt").string();
    if (std::FILE* f = std::fopen(site.c_str(), "w")) {
        std::fputs("52.10, 5.18\n", f);
        std::fclose(f);
    }

    std::vector<std::string> wc = {"wc", "-l"};
    wc.insert(wc.end(), grid_files.begin(), grid_files.end());
    const std::vector<RunFigures> figures = medians_interleaved(runs, {{{program}, site, false, "timeseries.txt"}, {wc, ""}}, data);
    const RunFigures& program_figures = figures[0];
    const RunFigures& wc_figures = figures[1];
    const RunFigures one_day_figures = medians_interleaved(3, {{{program}, site, false, "timeseries.txt"}}, one_day)[0];

    const double megabytes = static_cast<double>(bytes) / 1e6;
    std::printf("input: %ju bytes (%.1f MB) in 3 grid files; %d timed runs each, warm page cache\n", bytes, megabytes, runs);
    std::printf("ozone_series : median %.3f s, %.0f MB/s\n", program_figures.seconds, megabytes / program_figures.seconds);
    std::printf("wc -l        : median %.3f s, %.0f MB/s\n", wc_figures.seconds, megabytes / wc_figures.seconds);
    const double series_ratio = program_figures.seconds / wc_figures.seconds;
    std::printf("ratio ozone_series / wc -l: %.2f (target 1.0: %s)\n", series_ratio, series_ratio <= 1.0 ? "met" : "MISSED");
    std::printf("peak resident memory of ozone_series: %.1f MB on the full input, %.1f MB on a one-day input\n",
                static_cast<double>(program_figures.peak_kilobytes) / 1024.0, static_cast<double>(one_day_figures.peak_kilobytes) / 1024.0);
    if (argc >= 6) time_sites(std::filesystem::absolute(argv[5]).string(), data, runs, {wc, ""});
    if (argc >= 6) time_sparse(std::filesystem::absolute(argv[5]).string(), one_day, runs);
    if (argc == 7) time_ground(std::filesystem::absolute(argv[5]).string(), std::filesystem::absolute(argv[6]).string(), data, runs);
    return 0;
}
