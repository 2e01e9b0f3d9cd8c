// SPDX-License-Identifier: Apache-2.0
// Closing an owned descriptor once.
#include "io/file_descriptor.h"

#include <cerrno>

#include "io/system.h"

namespace ozone {

int FileDescriptor::close() noexcept {
    if (fd_ < 0) return 0;
    const int status = sys::close(std::exchange(fd_, -1));
    return status == 0 ? 0 : errno;
}

}  // namespace ozone
