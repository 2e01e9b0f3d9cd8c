// SPDX-License-Identifier: Apache-2.0
// Making, mounting and unmounting the test's FAT image.
#include "support/fat_folder.h"

#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ozone::testing {

// Each check that fails stores its reason in problem_ and returns with mounted_ still false, so
// the test can skip with that message and the destructor unmounts nothing; the tools are checked
// first, then /dev/fuse, then the image is made and mounted.
FatFolder::FatFolder() {
    if (::access("/usr/bin/fusefat", X_OK) != 0 || ::access("/usr/sbin/mkfs.fat", X_OK) != 0) {
        problem_ = "needs the fusefat and dosfstools packages";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        problem_ = "needs /dev/fuse (and root)";
        return;
    }
    const std::filesystem::path image = dir_ / "image";
    std::filesystem::create_directory(path());
    // truncate makes an 8 MiB file and mkfs.fat formats it; all output is silenced, so only the
    // shell's exit status tells success.
    const std::string make = "truncate -s 8M '" + image.string() + "' && /usr/sbin/mkfs.fat '" + image.string() + "' > /dev/null 2>&1";
    const std::string mount = "/usr/bin/fusefat -o rw+ '" + image.string() + "' '" + path().string() + "' > /dev/null 2>&1";
    if (std::system(make.c_str()) != 0 || std::system(mount.c_str()) != 0) {
        problem_ = "cannot make or mount a FAT image through FUSE";
        return;
    }
    // The driver answers once it has mounted: the folder's file system changes.
    struct statfs below {};
    struct statfs above {};
    ::statfs(dir_.path().c_str(), &below);
    // Polls up to 500 times, 10 ms apart, about five seconds in all; the folder counts as mounted
    // only once its file system type differs from that of the folder holding it.
    for (int tries = 0; tries < 500; ++tries) {
        if (::statfs(path().c_str(), &above) == 0 && above.f_type != below.f_type) {
            mounted_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    problem_ = "the FAT image did not appear as mounted";
}

FatFolder::~FatFolder() {
    // A plain unmount fails while the folder is still busy; MNT_DETACH then detaches it lazily.
    if (mounted_ && ::umount2(path().c_str(), 0) != 0) ::umount2(path().c_str(), MNT_DETACH);
}

}  // namespace ozone::testing
