// SPDX-License-Identifier: Apache-2.0
// The many-sites command: the site list, one pass over the grid files, every output.
#pragma once

#include <string>
#include <vector>

namespace ozone {

// Runs the command with `arguments` (the program name excluded) and returns the exit
// status; every diagnostic has gone to standard error by then.
int run_sites(const std::vector<std::string>& arguments);

}  // namespace ozone
