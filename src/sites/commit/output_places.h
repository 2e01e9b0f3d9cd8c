// SPDX-License-Identifier: Apache-2.0
// Where an output lands as a file, so that an output that would replace an input or
// another output is found before any work: places are compared by device and inode
// of the file, or of the nearest existing folder and the path below it, never as
// strings.
#pragma once

#include <functional>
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
    std::string folder_path;  // the path of the place's folder
    // One of a folder output's names, which that output keeps apart from each other
    // itself, exclusively creating every one before any work.
    bool named_in_own_folder = false;
};

// The place and identity of the file at `path`, links followed.
RunFile run_file(std::string shown, const std::string& path, bool output);

// The file an output named `what` ("the CSV output") writes: the file at `path`, or
// for "-" standard output, when that is a file (>> or 1<>), which must not be an
// input either.
std::vector<RunFile> planned_output(const std::string& what, const std::string& path);

// Throws RunFailure (status 12) naming both files when an output is the same file,
// or has the same place, as an input or another output. Names in one folder that
// differ only in letter case are the same place where folds_case(folder path) says
// that the folder folds case, unless both are named in their own folder output.
void check_no_clash(const std::vector<RunFile>& files, const std::function<bool(const std::string&)>& folds_case);

}  // namespace ozone
