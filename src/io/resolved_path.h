// SPDX-License-Identifier: Apache-2.0
// Paths as the file system resolves them, for records that outlive the run's folder.
#pragma once

#include <string>

namespace ozone {

// The absolute path of `path`, its links and dots resolved as far as it exists; the
// path as given when it cannot be resolved.
std::string resolved_path(const std::string& path);

}  // namespace ozone
