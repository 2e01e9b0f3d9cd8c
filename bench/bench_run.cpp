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
// standard output discarded.
RunFigures run_once(const std::vector<std::string>& argv, const std::string& folder, const std::string& input) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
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

RunFigures median_of(int runs, const std::vector<std::string>& argv, const std::string& folder, const std::string& input) {
    run_once(argv, folder, input);  // warms the page cache
    std::vector<RunFigures> figures;
    for (int i = 0; i < runs; ++i) figures.push_back(run_once(argv, folder, input));
    std::sort(figures.begin(), figures.end(), [](const RunFigures& a, const RunFigures& b) { return a.seconds < b.seconds; });
    RunFigures median = figures[figures.size() / 2];
    for (const RunFigures& f : figures) median.peak_kilobytes = std::max(median.peak_kilobytes, f.peak_kilobytes);
    return median;
}

// A list of `count` sites spread evenly over the grid's area (a low-discrepancy
// sequence), with two decimals as a station list would have them.
std::string write_site_list(const std::filesystem::path& folder, int count) {
    const std::string path = (folder / ("sites-" + std::to_string(count) + ".csv")).string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::fprintf(stderr, "bench_run: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fputs("name,lat,lon\n", f);
    for (int i = 1; i <= count; ++i) {
        const double a = std::fmod(0.5 + i * 0.7548776662466927, 1.0);
        const double b = std::fmod(0.5 + i * 0.5698402909980532, 1.0);
        std::fprintf(f, "site%04d,%.2f,%.2f\n", i, 31.0 + 49.0 * a, -25.0 + 60.0 * b);
    }
    std::fclose(f);
    return path;
}

// The many-sites command: 1000 sites to NetCDF, 100 and 1 to text series.
void time_sites(const std::string& sites_program, const std::string& data, int runs, double wc_seconds) {
    const std::filesystem::path out = std::filesystem::absolute(data) / "sites-out";
    std::filesystem::create_directories(out);
    struct Case {
        int sites;
        std::vector<std::string> output;
        const char* label;
    } cases[] = {
        {1000, {"--netcdf", (out / "sites.nc").string()}, "1000 sites, NetCDF"},
        {100, {"--text", (out / "text100").string()}, "100 sites, text   "},
        {1, {"--text", (out / "text1").string()}, "1 site, text      "},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {sites_program, "--quiet", "-C", data, write_site_list(out, c.sites)};
        argv.insert(argv.end(), c.output.begin(), c.output.end());
        const RunFigures figures = median_of(runs, argv, data, "");
        const double rss_mb = static_cast<double>(figures.peak_kilobytes) / 1024.0;
        std::printf("ozone_sites, %s: median %.3f s (%.2f x wc -l), peak resident memory %.1f MB (bound %.1f MB)\n", c.label,
                    figures.seconds, figures.seconds / wc_seconds, rss_mb, 32.0 + 0.3 * c.sites);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: bench_run PROGRAM DATA_FOLDER ONE_DAY_FOLDER RUNS [SITES_PROGRAM]\n");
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
    const RunFigures program_figures = median_of(runs, {program}, data, site);
    const RunFigures wc_figures = median_of(runs, wc, data, "");
    const RunFigures one_day_figures = median_of(3, {program}, one_day, site);

    const double megabytes = static_cast<double>(bytes) / 1e6;
    std::printf("input: %ju bytes (%.1f MB) in 3 grid files; %d timed runs each, warm page cache\n", bytes, megabytes, runs);
    std::printf("ozone_series : median %.3f s, %.0f MB/s\n", program_figures.seconds, megabytes / program_figures.seconds);
    std::printf("wc -l        : median %.3f s, %.0f MB/s\n", wc_figures.seconds, megabytes / wc_figures.seconds);
    std::printf("ratio ozone_series / wc -l: %.2f\n", program_figures.seconds / wc_figures.seconds);
    std::printf("peak resident memory of ozone_series: %.1f MB on the full input, %.1f MB on a one-day input\n",
                static_cast<double>(program_figures.peak_kilobytes) / 1024.0, static_cast<double>(one_day_figures.peak_kilobytes) / 1024.0);
    if (argc == 6) time_sites(std::filesystem::absolute(argv[5]).string(), data, runs, wc_figures.seconds);
    return 0;
}
