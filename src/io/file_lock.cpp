// SPDX-License-Identifier: Apache-2.0
// flock and record locks, neither waiting for the other holder.
#include "io/file_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <string>

#include "io/system.h"
#include "text/failure.h"

namespace ozone {
namespace {

[[noreturn]] void fail_locked(std::string_view file_name, const char* style) {
    throw write_failure(file_name, std::string("another program holds a lock on it (") + style + "); nothing written to it");
}

// Only these errors count as another holder's lock; any other failure lets the write go on without
// that lock.
bool held_elsewhere(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EACCES; }

}  // namespace

void lock_for_writing(int fd, std::string_view file_name) {
    // The flock lock is taken first, so a conflict there throws before any record lock is tried;
    // an unsupported flock falls through to the record lock.
    if (sys::flock(fd, LOCK_EX | LOCK_NB) != 0 && held_elsewhere(errno)) fail_locked(file_name, "flock");
    if (sys::lock_records(fd, F_WRLCK) != 0 && held_elsewhere(errno)) fail_locked(file_name, "a record lock, fcntl or lockf");
}

}  // namespace ozone
