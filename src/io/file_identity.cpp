// SPDX-License-Identifier: Apache-2.0
// A file's identity from its status.
#include "io/file_identity.h"

#include "io/system.h"

namespace ozone {

// Negative descriptors return nothing without calling fstat; otherwise the device and inode that
// fstat reports for the open file.
std::optional<FileIdentity> identity_of(int fd) {
    struct stat info;
    if (fd < 0 || sys::fstat(fd, &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

std::optional<FileIdentity> identity_at(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link and its target give the same identity.
    if (sys::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

}  // namespace ozone
