// SPDX-License-Identifier: Apache-2.0
// The write loop, continued after partial writes.
#include "io/write_all.h"

#include <cerrno>

#include "io/system.h"

namespace ozone {

// Writes the bytes by calling write again on the unwritten rest after each partial write; a call
// taking nothing ends the loop with ENOSPC, a failing one with its errno, and `written` gets the
// count either way.
int write_all(int fd, std::string_view bytes, std::size_t* written) {
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = sys::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            error = wrote < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (written != nullptr) *written = done;
    return error;
}

}  // namespace ozone
