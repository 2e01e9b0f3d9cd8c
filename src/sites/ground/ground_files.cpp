// SPDX-License-Identifier: Apache-2.0
// Folders of ground files walked in name order.
#include "sites/ground/ground_files.h"

#include <algorithm>
#include <system_error>

#include "io/system.h"
#include "text/failure.h"

namespace ozone {
namespace {

// Appends every regular file below `folder`, sorted among themselves, so the result keeps the
// order of `given` and sorts only within each folder. A read error throws with the error's value;
// a folder with no file throws bad_input.
void add_folder(const std::string& folder, std::vector<std::string>& files) {
    std::error_code error;
    std::vector<std::string> found = sys::regular_files_below(folder, error);
    if (error) throw file_failure(folder, "read the folder", error.value());
    if (found.empty()) throw run_failure(exit_status::bad_input, "the ground data folder " + folder + " holds no file");
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

}  // namespace

std::vector<std::string> ground_files(const std::vector<std::string>& given) {
    std::vector<std::string> files;
    for (const std::string& path : given) {
        // A path that stat cannot reach is kept as a file, like any path that is not a directory;
        // only directories are expanded.
        if (struct stat info; sys::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            add_folder(path, files);
        } else {
            files.push_back(path);
        }
    }
    return files;
}

}  // namespace ozone
