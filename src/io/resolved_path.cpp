// SPDX-License-Identifier: Apache-2.0
// Resolving a path through the file system.
#include "io/resolved_path.h"

#include "io/system.h"

namespace ozone {

std::string resolved_path(const std::string& path) {
    std::error_code error;
    const std::string resolved = sys::canonical_path(path, error);
    return error ? path : resolved;
}

}  // namespace ozone
