// SPDX-License-Identifier: Apache-2.0
// Mounting and unmounting the test's tmpfs.
#include "support/small_tmpfs.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace ozone::testing {

SmallTmpfs::SmallTmpfs(const char* size, bool read_only) {
    const std::string options = std::string("size=") + size;
    // Mounts over the TempDir's fresh folder with the size as the only option; MS_RDONLY makes the
    // file system itself read-only, not just the folder.
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", read_only ? MS_RDONLY : 0, options.c_str()) == 0;
    if (!mounted_) problem_ = std::string("cannot mount a tmpfs here (needs root): ") + std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs() {
    // Runs before dir_ is destroyed, so the folder is unmounted before its removal.
    if (mounted_) ::umount(dir_.path().c_str());
}

}  // namespace ozone::testing
