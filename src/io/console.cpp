// SPDX-License-Identifier: Apache-2.0
// Console output, framed for a terminal or for a file or pipe. Console messages are
// not data: a closed or full standard output does not end the run, so the results
// of the writes are not looked at.
#include "io/console.h"

#include "io/system.h"
#include "io/write_all.h"

namespace ozone {

Console::Console(int out_fd, int err_fd) : fd_(out_fd), err_fd_(err_fd), is_terminal_(sys::isatty(out_fd)) {}

void Console::show_line(std::string_view text) {
    end_pending_line();
    write_all(fd_, text);
    if (is_terminal_) {
        line_break_pending_ = true;
    } else {
        write_all(fd_, "\r\n");
    }
}

void Console::report(std::string_view message) {
    end_pending_line();
    write_all(err_fd_, message);
}

void Console::end_pending_line() {
    if (!line_break_pending_) return;
    line_break_pending_ = false;
    write_all(fd_, "\r\n");
}

}  // namespace ozone
