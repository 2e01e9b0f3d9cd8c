// SPDX-License-Identifier: Apache-2.0
// The write loop, retried after signals and partial writes.
#include "io/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace ozone {

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(wrote));
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            return wrote < 0 ? errno : ENOSPC;
        }
    }
    return 0;
}

}  // namespace ozone
