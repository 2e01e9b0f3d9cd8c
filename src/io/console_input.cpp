// SPDX-License-Identifier: Apache-2.0
// Reading the console in chunks, waiting for input that is not there yet, and giving
// back what a regular file holds beyond the lines consumed.
#include "io/console_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/system.h"

namespace ozone {
namespace {

constexpr std::size_t chunk_size = 64 * 1024;
// The line kept for a diagnostic: enough to show the context of a fault.
constexpr std::size_t shown_limit = 4 * shown_context;

}  // namespace

ConsoleInput::ConsoleInput(int fd, std::string name, std::string activity)
    : fd_(fd), name_(std::move(name)), activity_(std::move(activity)), buffer_(chunk_size, '\0') {}

ConsoleInput::~ConsoleInput() = default;

bool ConsoleInput::fill() {
    if (at_end_) return false;
    begin_ = end_ = 0;
    for (;;) {
        const ssize_t got = sys::read(fd_, buffer_.data(), buffer_.size());
        if (got > 0) {
            end_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            at_end_ = true;
            return false;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Left non-blocking by the parent: wait for input rather than fail.
            struct pollfd wanted = {fd_, POLLIN, 0};
            sys::poll(&wanted, 1);
            continue;
        }
        // Whatever stands as standard input (a directory, say), it could not be read.
        throw run_failure(exit_status::file_failure, "cannot read " + name_ + ": " + std::strerror(errno));
    }
}

bool ConsoleInput::start_line() {
    if (line_number_ > 0 && !line_ended_) finish_line();
    if (begin_ == end_ && !fill()) return false;
    ++line_number_;
    column_ = 1;
    content_ended_ = false;
    line_ended_ = false;
    shown_.clear();
    shown_first_column_ = 1;
    return true;
}

int ConsoleInput::peek() {
    if (content_ended_) return -1;
    if (begin_ == end_ && !fill()) {
        content_ended_ = line_ended_ = true;
        return -1;
    }
    const char byte = buffer_[begin_];
    if (byte == '\r' || byte == '\n') {
        content_ended_ = true;
        return -1;
    }
    return static_cast<unsigned char>(byte);
}

void ConsoleInput::keep_shown(char byte) {
    if (shown_.size() >= shown_limit) {
        // Keep the last bytes only: enough to show the context of a fault.
        shown_.erase(0, shown_limit - shown_context);
        shown_first_column_ += static_cast<std::int64_t>(shown_limit - shown_context);
    }
    shown_ += byte;
}

void ConsoleInput::advance() {
    keep_shown(buffer_[begin_++]);
    ++column_;
}

void ConsoleInput::finish_line() {
    while (!line_ended_) {
        if (begin_ == end_ && !fill()) break;
        const char byte = buffer_[begin_++];
        if (byte == '\n') break;
    }
    line_ended_ = true;
    content_ended_ = true;
}

RunFailure ConsoleInput::failure_at(std::int64_t column, FieldError error) {
    // Show the line up to some way past the fault, as far as it can be read at once.
    while (column_ < column + static_cast<std::int64_t>(shown_context) && peek() >= 0) advance();
    const TextPosition where{name_, line_number_, shown_, activity_, shown_first_column_};
    return field_failure(where, column, error);
}

RunFailure ConsoleInput::ended() const { return input_ended({name_, line_number_, "", activity_}); }

void ConsoleInput::give_back_unread() {
    struct stat info;
    if (sys::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return;
    // The line the reading stopped in counts as consumed; reading it to its end
    // cannot wait on a regular file.
    if (line_number_ > 0 && !line_ended_) finish_line();
    if (begin_ == end_) return;
    sys::lseek(fd_, -static_cast<off_t>(end_ - begin_), SEEK_CUR);
    begin_ = end_;
}

}  // namespace ozone
