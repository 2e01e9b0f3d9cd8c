// SPDX-License-Identifier: Apache-2.0
// Reopening closed standard streams and ignoring the signals of failed writes.
#include "io/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace ozone {

bool open_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return false;
    }
    return true;
}

void survive_failed_writes() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace ozone
