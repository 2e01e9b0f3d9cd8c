// SPDX-License-Identifier: Apache-2.0
// The entry of the many-sites command.
#include <string>
#include <vector>

#include "io/standard_streams.h"
#include "simd/processor.h"
#include "sites/sites_run.h"
#include "text/failure.h"

int main(int argc, char** argv) {
    ozone::set_program_name("ozone_sites");
    if (!ozone::open_closed_standard_streams()) return ozone::exit_status::file_failure;
    ozone::survive_failed_writes();
    // A cap meant to rule out a processor path must not be misread.
    if (const auto problem = ozone::simd_setting_problem()) {
        ozone::report(ozone::diagnostic_line(*problem));
        return ozone::exit_status::usage;
    }
    return ozone::run_sites(std::vector<std::string>(argv + 1, argv + argc));
}
