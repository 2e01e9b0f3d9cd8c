// SPDX-License-Identifier: Apache-2.0
// What the command answers without a run: its usage errors, --help and --version.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sites/options.h"

namespace ozone {

// Parses `arguments` into `options`; the exit status where the command ends here,
// its answer written (a usage error with the usage or a hint, the help, the
// version), else nothing: a run follows.
std::optional<int> answer_without_a_run(const std::vector<std::string>& arguments, SitesOptions& options);

}  // namespace ozone
