// SPDX-License-Identifier: Apache-2.0
// A small input read whole into memory: the site list, a plain ground CSV.
#pragma once

#include <string>

namespace ozone {

// Every byte from the descriptor's offset (not owned) to its end. Throws RunFailure
// naming `name` (status 12, 8 for a directory) when it cannot be read.
std::string read_whole(int fd, const std::string& name);

}  // namespace ozone
