// SPDX-License-Identifier: Apache-2.0
// Reopening closed standard streams and ignoring the signals of failed writes.
#include "io/standard_streams.h"

#include <unistd.h>

#include <csignal>
#include <mutex>
#include <string>

#include "io/system.h"
#include "io/write_all.h"

namespace ozone {

void report(std::string_view message) { write_all(STDERR_FILENO, message); }

namespace {

// The warnings kept while holding is on, appended in arrival order; the mutex guards both fields
// against callers on different threads.
struct HeldWarnings {
    std::mutex guard;
    bool holding = false;
    std::string text;
};

// A function-local static, built on first use whatever order other statics start in.
HeldWarnings& held_warnings() {
    static HeldWarnings held;
    return held;
}

}  // namespace

void report_warning(std::string_view message) {
    HeldWarnings& held = held_warnings();
    {
        const std::lock_guard lock(held.guard);
        if (held.holding) {
            held.text += message;
            return;
        }
    }
    // Written outside the lock, so a slow standard error does not hold up threads that only
    // append.
    report(message);
}

void hold_warnings() {
    HeldWarnings& held = held_warnings();
    const std::lock_guard lock(held.guard);
    held.holding = true;
}

void release_warnings() {
    HeldWarnings& held = held_warnings();
    std::string text;
    {
        const std::lock_guard lock(held.guard);
        held.holding = false;
        // The swap empties the held text while the lock is held, and it is then written as one
        // message.
        text.swap(held.text);
    }
    report(text);
}

bool open_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // A descriptor whose F_GETFD fails is closed; open takes the lowest free number, so
        // walking 0, 1, 2 in order fills each gap, and any other number means it was not filled.
        if (sys::fd_flags(fd) < 0 && sys::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return false;
    }
    return true;
}

void survive_failed_writes() {
    sys::ignore_signal(SIGPIPE);
    sys::ignore_signal(SIGXFSZ);
}

}  // namespace ozone
