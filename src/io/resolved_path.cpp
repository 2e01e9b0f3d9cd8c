// SPDX-License-Identifier: Apache-2.0
// Resolving a path through the file system.
#include "io/resolved_path.h"

#include <filesystem>

namespace ozone {

std::string resolved_path(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return path;
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.string() : resolved.string();
}

}  // namespace ozone
