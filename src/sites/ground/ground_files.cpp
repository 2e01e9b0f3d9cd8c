// SPDX-License-Identifier: Apache-2.0
// Folders of ground files walked in name order. The walk goes through the standard
// library's filesystem, outside the system seam: a folder that cannot be read is
// reported from its error code.
#include "sites/ground/ground_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "text/failure.h"

namespace ozone {
namespace {

namespace fs = std::filesystem;

void add_folder(const std::string& folder, std::vector<std::string>& files) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, fs::directory_options::follow_directory_symlink, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code kind_error;
        if (entry->is_regular_file(kind_error)) found.push_back(entry->path().string());
    }
    if (error) throw file_failure(folder, "read the folder", error.value());
    if (found.empty()) throw run_failure(exit_status::bad_input, "the ground data folder " + folder + " holds no file");
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

}  // namespace

std::vector<std::string> ground_files(const std::vector<std::string>& given) {
    std::vector<std::string> files;
    for (const std::string& path : given) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            add_folder(path, files);
        } else {
            files.push_back(path);
        }
    }
    return files;
}

}  // namespace ozone
