// SPDX-License-Identifier: Apache-2.0
// A small file system of its own for one test, to fill up or to make read-only for
// real; mounting needs root, and a test without it skips.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace ozone::testing {

class SmallTmpfs {
public:
    // A tmpfs of `size` ("64k") over a fresh temporary folder; unmounted when it goes.
    explicit SmallTmpfs(const char* size, bool read_only = false);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    // Whether it is mounted; else why not, for the skip message.
    explicit operator bool() const { return mounted_; }
    const std::string& problem() const { return problem_; }

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(std::string_view name) const { return dir_ / name; }
    void write(std::string_view name, std::string_view content) const { dir_.write(name, content); }
    std::string read(std::string_view name) const { return dir_.read(name); }

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string problem_;
};

}  // namespace ozone::testing
