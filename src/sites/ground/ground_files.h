// SPDX-License-Identifier: Apache-2.0
// The files that --ground names: a file as it is, a folder as every regular file in
// it and below, as the archive hands out one file per station and year.
#pragma once

#include <string>
#include <vector>

namespace ozone {

// The files of `given`, in order: each file itself, each folder's regular files (at
// any depth, links followed) in the order of their paths. Throws RunFailure: status
// 12 for a folder that cannot be read, 4 for one that holds no file.
std::vector<std::string> ground_files(const std::vector<std::string>& given);

}  // namespace ozone
