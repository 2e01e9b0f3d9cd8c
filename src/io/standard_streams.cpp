// SPDX-License-Identifier: Apache-2.0
// Reopening closed standard streams and ignoring the signals of failed writes.
#include "io/standard_streams.h"

#include <unistd.h>

#include <csignal>

#include "io/system.h"
#include "io/write_all.h"

namespace ozone {

void report(std::string_view message) { write_all(STDERR_FILENO, message); }

bool open_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (sys::fd_flags(fd) < 0 && sys::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return false;
    }
    return true;
}

void survive_failed_writes() {
    sys::ignore_signal(SIGPIPE);
    sys::ignore_signal(SIGXFSZ);
}

}  // namespace ozone
