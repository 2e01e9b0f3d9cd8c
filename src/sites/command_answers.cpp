// SPDX-License-Identifier: Apache-2.0
// Usage errors, help and version of the many-sites command.
#include "sites/command_answers.h"

#include <cstdio>

#include "io/standard_streams.h"
#include "sites/netcdf/netcdf_loader.h"
#include "text/failure.h"

namespace ozone {

std::optional<int> answer_without_a_run(const std::vector<std::string>& arguments, SitesOptions& options) {
    try {
        // A parse failure prints one diagnostic line, plus the usage text only when the error asks
        // for it.
        options = parse_sites_options(arguments);
    } catch (const UsageError& error) {
        report(diagnostic_line(error.message) + (error.show_usage ? sites_usage() : std::string()));
        return exit_status::usage;
    }
    if (options.help) {
        std::fputs(sites_usage().c_str(), stdout);
        // Help still exits 0 when the NetCDF module is missing, adding the reason it cannot load.
        if (netcdf_module() == nullptr) std::fputs(("\n--netcdf is not available: " + netcdf_module_problem() + ".\n").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("ozone_sites %s\n", OZONE_VERSION);
        return 0;
    }
    // Options are filled in here and the caller goes on to the run.
    return std::nullopt;
}

}  // namespace ozone
