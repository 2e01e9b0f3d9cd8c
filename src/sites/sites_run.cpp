// The phases of a many-sites run: list, grid files, series, outputs, commit.
#include "sites/sites_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "io/byte_file.h"
#include "sites/write/csv_output.h"
#include "sites/write/netcdf_loader.h"
#include "sites/options.h"
#include "sites/build/ordered_work.h"
#include "sites/write/pending_outputs.h"
#include "io/progress_line.h"
#include "sites/build/site_series_builder.h"
#include "sites/read/grid_file_reader.h"
#include "io/termination_watch.h"
#include "text/failure.h"
#include "io/write_all.h"

namespace ozone {
namespace {

// A file at least this large is read in two halves at the same time.
constexpr off_t split_size = 16 << 20;

void report(const std::string& message) { write_all(STDERR_FILENO, message); }

std::string read_whole(int fd, const std::string& name) {
    std::string text;
    std::array<char, 64 * 1024> chunk;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(got));
        } else if (got == 0) {
            return text;
        } else if (errno != EINTR) {
            throw file_failure(name, "read", errno);
        }
    }
}

std::string read_site_list_text(const std::string& path, const std::string& name) {
    if (path == "-") return read_whole(STDIN_FILENO, name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw file_failure(name, "read", errno);
    try {
        std::string text = read_whole(fd, name);
        ::close(fd);
        return text;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// One of the three grid files: open when present, never created.
struct GridFile {
    GridFile(const char* name, const char* reading, FileRole use) : file_name(name), activity(reading), role(use) {}
    GridFile(const GridFile&) = delete;
    GridFile& operator=(const GridFile&) = delete;

    const char* file_name;
    const char* activity;
    FileRole role;
    std::string path;
    int fd = -1;
    off_t size = 0;
    int second_half_fd = -1;  // at second_half_start, when the file is read in two halves
    off_t second_half_start = 0;

    ~GridFile() {
        if (fd >= 0) ::close(fd);
        if (second_half_fd >= 0) ::close(second_half_fd);
    }
    bool present() const { return fd >= 0; }
    off_t bytes_read() const {
        if (!present()) return 0;
        const off_t first = std::max<off_t>(0, ::lseek(fd, 0, SEEK_CUR));
        if (second_half_fd < 0) return first;
        return std::min(first, second_half_start) + std::max<off_t>(0, ::lseek(second_half_fd, 0, SEEK_CUR) - second_half_start);
    }
};

// Opens a descriptor for the second half of a large regular file.
void prepare_halves(GridFile& file) {
    if (file.size < split_size) return;
    const off_t start = second_half_start(file.fd, file.size);
    if (start == 0) return;
    const int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (::lseek(fd, start, SEEK_SET) != start) {
        ::close(fd);
        return;
    }
    file.second_half_fd = fd;
    file.second_half_start = start;
}

void open_grid_file(GridFile& file, const std::string& folder) {
    file.path = folder == "." ? file.file_name : folder + "/" + file.file_name;
    file.fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        if (errno != ENOENT) throw file_failure(file.path, "read", errno);
        report(program_name() + ": warning: " + file.path + " is missing; it contributes nothing\n");
        return;
    }
    struct stat info;
    if (::fstat(file.fd, &info) == 0 && S_ISREG(info.st_mode)) {
        file.size = info.st_size;
        prepare_halves(file);
    }
}

std::string utc_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string command_line(const std::vector<std::string>& arguments) {
    std::string line = "ozone_sites";
    for (const std::string& argument : arguments) line += " " + argument;
    return line;
}

std::string percent(off_t part, off_t whole) {
    const long long share = whole > 0 ? static_cast<long long>(part) * 100 / static_cast<long long>(whole) : 100;
    return std::to_string(std::min(share, 100LL)) + "%";
}

class SitesRun {
public:
    SitesRun(const SitesOptions& options, const std::vector<std::string>& arguments)
        : options_(options), arguments_(arguments), progress_(!options.quiet) {}

    void run() {
        const std::string list_name = options_.sites == "-" ? "standard input" : options_.sites;
        sites_ = read_site_list(read_site_list_text(options_.sites, list_name), list_name);
        reserve_outputs();
        open_grid_files();
        read_grid_files();
        write_outputs();
        outputs_.commit();
    }

    // After any failure: no temporary file stays behind.
    void discard() {
        outputs_.discard();
        progress_.clear();
    }

private:
    void reserve_outputs() {
        if (options_.text) text_folder_ = outputs_.add_folder(*options_.text);
        if (options_.netcdf) netcdf_path_ = outputs_.add_file(*options_.netcdf);
        if (options_.csv) csv_path_ = outputs_.add_file(*options_.csv);
    }

    void open_grid_files() {
        for (GridFile& file : files_) open_grid_file(file, options_.input);
        if (!files_[0].present() && !files_[1].present() && !files_[2].present()) {
            throw RunFailure{exit_status::file_failure, program_name() + ": none of the grid files is in " + options_.input + "; nothing written\n"};
        }
    }

    void read_grid_files() {
        std::vector<GridPoint> used;
        for (const ListedSite& site : sites_) used.insert(used.end(), site.estimator.points_used().begin(), site.estimator.points_used().end());
        points_ = std::make_unique<SitePoints>(used);
        days_ = std::make_unique<GridDays>();
        std::array<FileDays*, 3> targets = {&days_->model, &days_->first_satellite, &days_->second_satellite};

        struct Outcome {
            std::vector<std::string> warnings;
            std::exception_ptr failure;
        };
        std::array<Outcome, 3> outcomes;
        std::mutex mutex;
        std::condition_variable finished;
        int running = 0;
        std::vector<std::thread> readers;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (!files_[i].present()) continue;
            ++running;
            readers.emplace_back([&, i] {
                try {
                    const GridFile& file = files_[i];
                    const GridFileSource source{file.fd, file.path, file.activity, static_cast<std::size_t>(file.size), file.role,
                                                file.second_half_fd, static_cast<std::size_t>(file.second_half_start)};
                    read_grid_file(source, *points_, options_.netcdf || options_.csv, *targets[i], outcomes[i].warnings);
                } catch (...) {
                    outcomes[i].failure = std::current_exception();
                }
                std::lock_guard lock(mutex);
                --running;
                finished.notify_all();
            });
        }
        {
            off_t total = 0;
            for (const GridFile& file : files_) total += file.size;
            std::unique_lock lock(mutex);
            while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
                off_t read = 0;
                for (const GridFile& file : files_) read += std::min(file.bytes_read(), file.size);
                progress_.show(program_name() + ": reading the grid files " + percent(read, total));
            }
        }
        for (std::thread& reader : readers) reader.join();
        progress_.clear();
        // In the order of the files, whichever thread finished first.
        for (const Outcome& outcome : outcomes) {
            for (const std::string& warning : outcome.warnings) report(warning);
            if (outcome.failure) std::rethrow_exception(outcome.failure);
        }
    }

    std::int32_t time_count() const {
        std::int32_t last = day_index(last_merged_year, julianday(last_merged_year, 12, 31));
        for (const PointDays& appended : days_->second_satellite) {
            for (std::size_t row = 0; row < appended.size(); ++row) {
                const std::int32_t index = appended.date(row).index;
                if (index <= last_dated_day_index) last = std::max(last, index);
            }
        }
        return last;
    }

    std::string source_description() const {
        std::string text;
        for (const GridFile& file : files_) {
            if (!text.empty()) text += "; ";
            text += file.path + (file.present() ? "" : " (missing)");
        }
        return "daily total ozone grids, model, first and second satellite: " + text;
    }

    struct SiteResult {
        DatedValues dated;
        StationChunks chunks;
        std::string csv;
    };

    void write_outputs() {
        const std::int32_t times = time_count();
        const NetcdfModule* module = options_.netcdf ? netcdf_module() : nullptr;
        std::unique_ptr<NetcdfFile> netcdf;
        if (module) {
            std::vector<NetcdfStation> stations;
            for (const ListedSite& site : sites_) stations.push_back({site.name, site.lat, site.lon});
            const NetcdfDescription description{times, utc_now() + ": " + command_line(arguments_), source_description()};
            netcdf_step([&] { netcdf = module->create(netcdf_path_, stations, description); });
        }
        std::optional<ByteFile> csv;
        std::optional<IsoDates> dates;
        if (options_.csv) {
            csv.emplace(csv_path_, *options_.csv);
            csv->write(csv_header);
            dates.emplace(times);
        }

        auto make_worker = [&] {
            return [this, &dates, module, times, builder = SiteSeriesBuilder(*points_, *days_)](std::size_t i, SiteResult& result) mutable {
                const ListedSite& site = sites_[i];
                // Nothing is created in the text folder once the outputs are discarded.
                std::shared_lock<std::shared_mutex> writing;
                std::optional<OutputFile> text;
                if (options_.text) {
                    writing = outputs_.writing();
                    if (outputs_.discarded()) return;
                    text.emplace(text_folder_ + "/" + site.name + ".txt", *options_.text + "/" + site.name + ".txt");
                    write_series_header(*text);
                }
                const std::string name_field = csv_name_field(site.name);
                result.csv.clear();
                if (options_.netcdf) result.dated.reset(times);
                builder.build(site, [&](const SeriesRow& row) {
                    if (text) write_series_row(*text, row);
                    if (options_.csv) append_csv_row(result.csv, name_field, row, *dates);
                    if (options_.netcdf) result.dated.place(row);
                });
                if (text) text->close();
                if (module) module->compress_station(result.dated, result.chunks);
            };
        };
        auto deliver = [&](std::size_t i, SiteResult& result) {
            if (netcdf) netcdf_step([&] { netcdf->put_station(i, result.chunks); });
            if (csv) csv->write(result.csv);
            progress_.show(program_name() + ": " + std::to_string(i + 1) + " of " + std::to_string(sites_.size()) + " sites written",
                           i + 1 == sites_.size());
        };
        run_in_order<SiteResult>(sites_.size(), options_.jobs, make_worker, deliver);
        if (netcdf) netcdf_step([&] { netcdf->close(); });
        if (csv) csv->close();
        progress_.clear();
    }

    // A step of the NetCDF module, its failure turned into the run's.
    template <typename Step>
    void netcdf_step(Step step) const {
        try {
            step();
        } catch (const std::runtime_error& error) {
            throw RunFailure{exit_status::file_failure, program_name() + ": cannot write " + *options_.netcdf + ": " + error.what() + "\n"};
        }
    }

    const SitesOptions& options_;
    const std::vector<std::string>& arguments_;
    ProgressLine progress_;
    PendingOutputs outputs_;
    TerminationWatch watch_{[this] {
        outputs_.discard();
        return std::string("no output written");
    }};
    std::vector<ListedSite> sites_;
    std::array<GridFile, 3> files_{{{"kavrin4_new.txt", "loading the model file", FileRole::day_tables},
                                    {"niwa_new.txt", "loading the first satellite file", FileRole::day_tables},
                                    {"omi_new.txt", "reading the second satellite file", FileRole::appended}}};
    std::unique_ptr<SitePoints> points_;
    std::unique_ptr<GridDays> days_;
    std::string text_folder_;
    std::string netcdf_path_;
    std::string csv_path_;
};

}  // namespace

int run_sites(const std::vector<std::string>& arguments) {
    SitesOptions options;
    try {
        options = parse_sites_options(arguments);
    } catch (const UsageError& error) {
        report("ozone_sites: " + error.message + "\n" + sites_usage);
        return exit_status::usage;
    }
    if (options.help) {
        std::fputs(sites_usage, stdout);
        if (netcdf_module() == nullptr) std::fputs(("\n--netcdf is not available: " + netcdf_module_problem() + ".\n").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("ozone_sites %s\n", OZONE_VERSION);
        return 0;
    }
    if (options.netcdf && netcdf_module() == nullptr) {
        report("ozone_sites: --netcdf is not available: " + netcdf_module_problem() + "\n");
        return exit_status::usage;
    }

    SitesRun run(options, arguments);
    try {
        run.run();
        return exit_status::success;
    } catch (const RunFailure& failure) {
        run.discard();
        report(failure.diagnostic);
        return failure.status;
    } catch (const std::bad_alloc&) {
        run.discard();
        report("ozone_sites: out of memory; nothing written\n");
        return exit_status::file_failure;
    } catch (const std::exception& error) {
        run.discard();
        report(program_name() + ": " + error.what() + "; nothing written\n");
        return exit_status::file_failure;
    }
}

}  // namespace ozone
