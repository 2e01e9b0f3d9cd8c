// SPDX-License-Identifier: Apache-2.0
// Opening the grid files, and reading them on three threads with a progress line.
#include "sites/read/grid_inputs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "io/resolved_path.h"
#include "io/standard_streams.h"
#include "io/system.h"
#include "series/day_placement.h"
#include "sites/read/grid_file_reader.h"

namespace ozone {
namespace {

// Rounds down and caps at 100: 250 of 1000 gives "25%", 1200 of 1000 gives "100%". A total of 0
// also shows "100%", so a run with no regular file does not print a meaningless share.
std::string percent(std::uint64_t part, std::uint64_t whole) {
    const std::uint64_t share = whole > 0 ? std::min<std::uint64_t>(part * 100 / whole, 100) : 100;
    return std::to_string(share) + "%";
}

}  // namespace

GridInputs::GridInputs(const std::string& folder) {
    struct stat folder_info;
    // A failed stat throws with its own errno, and a path that exists but is not a directory
    // throws with ENOTDIR, so both are reported the same way as a file error.
    if (sys::stat(folder.c_str(), &folder_info) != 0) throw file_failure(folder, "read folder", errno);
    if (!S_ISDIR(folder_info.st_mode)) throw file_failure(folder, "read folder", ENOTDIR);
    for (std::size_t i = 0; i < files_.size(); ++i) {
        GridInput& file = files_[i];
        file.kind = grid_files[i];
        // Inside the current folder a file is named bare, as "name" rather than "./name", and that
        // is the name warnings and the description show.
        file.path = folder == "." ? file.kind.name : folder + "/" + file.kind.name;
        // O_CLOEXEC keeps the descriptor from being inherited by any program started with exec.
        file.fd = FileDescriptor(sys::open(file.path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.present()) {
            // Only ENOENT counts as missing; any other reason the file cannot be opened, such as
            // permissions, stops the run.
            if (errno != ENOENT) throw file_failure(file.path, "read", errno);
            report_warning(warning_line(file.path + " is missing; it contributes nothing"));
            continue;
        }
        struct stat info;
        // Size stays 0 when fstat fails or the file is not regular, such as a pipe; such a file
        // then adds nothing to the progress total.
        if (sys::fstat(file.fd.get(), &info) == 0 && S_ISREG(info.st_mode)) file.size = static_cast<std::uint64_t>(info.st_size);
        // Taken at opening and compared after reading, in read, to find files changed while they
        // were read.
        file.snapshot = snapshot_of(file.fd.get());
    }
    // Missing files are only warned about one by one, but at least one of the three must be
    // present.
    if (!files_[0].present() && !files_[1].present() && !files_[2].present()) {
        throw run_failure(exit_status::file_failure, "none of the grid files is in " + folder + "; nothing written");
    }
}

GridDays GridInputs::read(const SitePoints& points, ProgressLine& progress) {
    GridDays days;
    // Indexed like files_, so thread i fills the slot of file i: model, then first satellite, then
    // second satellite.
    const std::array<FileDays*, 3> targets = {&days.model, &days.first_satellite, &days.second_satellite};
    // Each reader writes only its own Outcome, so these need no lock; the main thread reads them
    // after join_readers.
    struct Outcome {
        std::vector<std::string> warnings;
        std::exception_ptr failure;
    };
    std::array<Outcome, 3> outcomes;
    std::mutex mutex;
    std::condition_variable finished;
    // Counted before any reader starts, so that no reader sees it change unlocked.
    int running = static_cast<int>(std::count_if(files_.begin(), files_.end(), [](const GridInput& file) { return file.present(); }));
    std::vector<std::thread> readers;
    // Every reader started is joined, also when a later one cannot be started.
    const auto join_readers = [&] {
        for (std::thread& reader : readers) reader.join();
    };
    for (std::size_t i = 0; i < files_.size(); ++i) {
        GridInput& file = files_[i];
        if (!file.present()) continue;
        // i is captured by value because the loop variable moves on; file refers to an element of
        // files_, which stays put.
        const auto read_file = [&, i] {
            try {
                const GridFileSource source{file.fd.get(), file.path, file.kind, file.size, grid_split_size, &file.bytes_read};
                read_grid_file(source, points, *targets[i], outcomes[i].warnings);
            } catch (...) {
                outcomes[i].failure = std::current_exception();
            }
            // The count changes under the lock, so the waiting loop's test cannot miss the last
            // reader finishing.
            std::lock_guard lock(mutex);
            --running;
            finished.notify_all();
        };
        try {
            // If a thread cannot be started, the readers already running are joined first, since
            // destroying a joinable std::thread ends the program.
            readers.push_back(sys::start_thread(read_file));
        } catch (...) {
            join_readers();
            throw;
        }
    }
    {
        std::uint64_t total = 0;
        for (const GridInput& file : files_) total += file.size;
        std::unique_lock lock(mutex);
        // wait_for returns false on each 100 ms timeout while readers remain, so the line is
        // redrawn about ten times a second. It returns true once running reaches 0.
        while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
            std::uint64_t read = 0;
            // Clamped to each file's size at opening, so a file that grew meanwhile cannot push
            // the share past its total. A relaxed load is enough for a figure that is only shown.
            for (const GridInput& file : files_) read += std::min(file.bytes_read.load(std::memory_order_relaxed), file.size);
            progress.show(program_name() + ": reading the grid files " + percent(read, total));
        }
    }
    join_readers();
    // Cleared before any warning is reported, so warnings do not mix with the progress line.
    progress.clear();
    // A file another program shortened or rewrote meanwhile was read in part.
    for (const GridInput& file : files_) {
        if (file.present()) check_unchanged(file.fd.get(), file.snapshot, file.path);
    }
    // In the order of the files, whichever thread finished first.
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        for (const std::string& warning : outcomes[i].warnings) report_warning(warning);
        // A failed file's own warnings are reported before its failure is rethrown; warnings of
        // any later file are then dropped.
        if (outcomes[i].failure) std::rethrow_exception(outcomes[i].failure);
        const bool no_day = std::all_of(targets[i]->begin(), targets[i]->end(), [](const PointDays& part) { return part.size() == 0; });
        // A missing file also has no day, but it was already warned about when opened, so only
        // present files get this warning.
        if (files_[i].present() && no_day) report_warning(no_grid_day_warning(files_[i].path));
    }
    return days;
}

std::string GridInputs::description() const {
    std::string text;
    for (const GridInput& file : files_) {
        if (!text.empty()) text += "; ";
        // Parts are joined with "; ", for example "a; b (missing); c", and each path is resolved.
        text += resolved_path(file.path) + (file.present() ? "" : " (missing)");
    }
    return "daily total ozone grids, model, first and second satellite: " + text;
}

}  // namespace ozone
