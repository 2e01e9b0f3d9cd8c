// SPDX-License-Identifier: Apache-2.0
// A small FAT file system mounted through FUSE for one test: a folder that folds
// letter case and gives each spelling of a name its own inode. Mounting needs root,
// /dev/fuse and the fusefat and dosfstools packages; a test without them skips.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace ozone::testing {

class FatFolder {
public:
    FatFolder();
    ~FatFolder();
    FatFolder(const FatFolder&) = delete;
    FatFolder& operator=(const FatFolder&) = delete;

    // Whether it is mounted; else why not, for the skip message.
    explicit operator bool() const { return mounted_; }
    const std::string& problem() const { return problem_; }

    std::filesystem::path path() const { return dir_ / "fat"; }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string problem_;
};

}  // namespace ozone::testing
