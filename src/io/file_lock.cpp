// SPDX-License-Identifier: Apache-2.0
// flock and record locks, neither waiting for the other holder.
#include "io/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string>

#include "text/failure.h"

namespace ozone {
namespace {

[[noreturn]] void fail_locked(std::string_view file_name, const char* style) {
    throw RunFailure{exit_status::file_failure, program_name() + ": cannot write " + std::string(file_name) +
                                                    ": another program holds a lock on it (" + style + "); nothing written to it\n"};
}

bool held_elsewhere(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EACCES; }

}  // namespace

void lock_for_writing(int fd, std::string_view file_name) {
    int status = 0;
    while ((status = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (status != 0 && held_elsewhere(errno)) fail_locked(file_name, "flock");

    struct flock whole_file {};
    whole_file.l_type = F_WRLCK;
    whole_file.l_whence = SEEK_SET;
    while ((status = ::fcntl(fd, F_OFD_SETLK, &whole_file)) != 0 && errno == EINTR) {
    }
    if (status != 0 && held_elsewhere(errno)) fail_locked(file_name, "a record lock, fcntl or lockf");
}

}  // namespace ozone
