// SPDX-License-Identifier: Apache-2.0
// The program's entry: opens the files, holds the dialog, runs the phases, ends the run.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "io/record_file.h"
#include "io/standard_streams.h"
#include "run/dialog.h"
#include "run/phases.h"
#include "run/run_files.h"
#include "simd/processor.h"

namespace {

int run() {
    using namespace ozone;
    Console console(STDOUT_FILENO, STDERR_FILENO);
    std::optional<RunFiles> files;
    try {
        files.emplace();
        files->report_created_grid_files(console);
        ConsoleInput console_input(STDIN_FILENO, "standard input", "reading the site's latitude and longitude");
        const Site site = hold_dialog(console, console_input, files->site_record);
        run_phases(site, *files, console);
        write_text_line(console, " END OF CALCULATIONS");
        files->close();
        console.end_pending_line();
        return exit_status::success;
    } catch (const RunFailure& failure) {
        if (files) files->close_after_failure();
        console.report(failure.diagnostic);
        console.end_pending_line();
        return failure.status;
    } catch (const std::bad_alloc&) {
        // Reported without building a message, which could need memory too.
        if (files) files->close_after_failure();
        console.report("ozone_series: out of memory; the run stops here\n");
        console.end_pending_line();
        return exit_status::file_failure;
    }
}

constexpr const char* usage_text =
    "Usage: ozone_series\n"
    "Builds the daily total-ozone series of one site from the grid files kavrin4_new.txt,\n"
    "niwa_new.txt and omi_new.txt in the current folder. The site's latitude and longitude\n"
    "are read from standard input; the series is written to timeseries.txt and the site\n"
    "to latit_longit.txt.\n"
    "\n"
    "  -h, --help show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "OZONE_SIMD=portable|sse2|avx2|avx512 caps the processor's vector instructions used.\n"
    "\n"
    "Exit status: 0 done; 2 usage or a bad OZONE_SIMD; 4 a character that cannot belong to a number;\n"
    "8 a number too large, or a directory under a file name; 12 a file that cannot be\n"
    "created, read or written, or input that ended early. See ozone_series(1).\n";

// The run takes no arguments; these two answer without touching any file.
int answer_arguments(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ozone_series %s\n", OZONE_VERSION);
        return 0;
    }
    std::fprintf(stderr, "ozone_series: unexpected argument '%s'\n%s", argv[1], usage_text);
    return ozone::exit_status::usage;
}

}  // namespace

int main(int argc, char** argv) {
    ozone::set_program_name("ozone_series");
    if (argc > 1) return answer_arguments(argc, argv);
    // A closed standard stream would hand its number to a grid file, and the site
    // would be read from it.
    if (!ozone::open_closed_standard_streams()) return ozone::exit_status::file_failure;
    ozone::survive_failed_writes();
    // A cap meant to rule out a processor path must not be misread.
    if (const auto problem = ozone::simd_setting_problem()) {
        std::fprintf(stderr, "ozone_series: %s\n", problem->c_str());
        return ozone::exit_status::usage;
    }
    return run();
}
