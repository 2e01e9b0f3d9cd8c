// SPDX-License-Identifier: Apache-2.0
// Where an output lands as a file, so that an output that would replace an input or
// another output is found before any work: places are compared by device and inode
// of the file, or of the nearest existing folder and the path below it, never as
// strings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/file_identity.h"

namespace ozone {

// A path with its symbolic links followed to the file they name, which need not
// exist yet. Throws RunFailure (status 12) for a loop of links.
std::string followed_path(const std::string& path);

// Where a file is, or would be once created.
struct FilePlace {
    FileIdentity folder;  // the nearest existing folder of the file
    std::string below;    // the path from that folder to the file
    friend bool operator==(const FilePlace&, const FilePlace&) = default;
};

// One file the run reads or writes, as diagnostics name it ("the site list
// stations.csv", "the CSV output out.csv").
struct RunFile {
    std::string shown;
    std::optional<FilePlace> place;        // nothing for standard input
    std::optional<FileIdentity> identity;  // when the file exists
    bool output;
};

// The place and identity of the file at `path`, links followed.
RunFile run_file(std::string shown, const std::string& path, bool output);

// Throws RunFailure (status 12) naming both files when an output is the same file,
// or has the same place, as an input or another output.
void check_no_clash(const std::vector<RunFile>& files);

}  // namespace ozone
