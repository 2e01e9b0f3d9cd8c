// SPDX-License-Identifier: Apache-2.0
// A file's size and time of change when it was opened, to find a file that another
// program shortens or rewrites while the run reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ozone {

struct FileSnapshot {
    std::int64_t size;
    std::int64_t changed_ns;  // the last change of its data, in ns
};

// Nothing for a descriptor that is no regular file (a pipe, a device).
std::optional<FileSnapshot> snapshot_of(int fd);

// Throws RunFailure (status 12) naming `name` when the file is now shorter than at
// `before`, or its data changed at the same size. A file that only grew was read to
// its size at opening, which stays whole.
void check_unchanged(int fd, const std::optional<FileSnapshot>& before, std::string_view name);

}  // namespace ozone
