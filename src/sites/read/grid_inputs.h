// SPDX-License-Identifier: Apache-2.0
// The three grid files of a many-sites run: opened once before any work, then read
// at the same time, each on a thread of its own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "io/file_descriptor.h"
#include "io/file_snapshot.h"
#include "io/progress_line.h"
#include "io/text_file.h"
#include "series/grid_files.h"
#include "sites/read/grid_days.h"

namespace ozone {

// One grid file: open when present, never created.
struct GridInput {
    GridFileKind kind;
    std::string path;
    FileDescriptor fd;
    std::uint64_t size = 0;                // bytes of a regular file, else 0
    std::optional<FileSnapshot> snapshot;  // as opened
    std::atomic<std::uint64_t> bytes_read{0};

    bool present() const { return fd.is_open(); }
};

class GridInputs {
public:
    // Opens the grid files of `folder`; a missing one is warned about and contributes
    // nothing. Throws RunFailure (status 12) when the folder cannot be read or holds
    // none of them, or a file cannot be opened.
    explicit GridInputs(const std::string& folder);
    GridInputs(const GridInputs&) = delete;
    GridInputs& operator=(const GridInputs&) = delete;

    const std::array<GridInput, 3>& files() const { return files_; }

    // Reads every present file at its sites' points, showing the share read on
    // `progress`. Warnings are reported, and a failure rethrown, in the files' order.
    GridDays read(const SitePoints& points, ProgressLine& progress);

    // What the files are, for the NetCDF source attribute.
    std::string description() const;

private:
    std::array<GridInput, 3> files_;
};

}  // namespace ozone
