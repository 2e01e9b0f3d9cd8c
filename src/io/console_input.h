// SPDX-License-Identifier: Apache-2.0
// The console read as a stream of line contents, a byte at a time, so that a line
// of any length is read in memory bounded by the longest value the caller keeps.
#pragma once

#include <cstdint>
#include <string>

#include "text/failure.h"
#include "text/line_bytes.h"

namespace ozone {

class ConsoleInput final : public LineBytes {
public:
    // Reads `fd` (not owned); `name` and `activity` go into diagnostics.
    ConsoleInput(int fd, std::string name, std::string activity);
    ~ConsoleInput() override;
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    bool start_line() override;
    int peek() override;
    void advance() override;
    std::int64_t column() const override { return column_; }
    void finish_line() override;
    RunFailure failure_at(std::int64_t column, FieldError error) override;
    RunFailure ended() const override;

    // A regular file given as standard input is left just after the last line read
    // (the one the reading stopped in included), so that the next program reading it
    // starts on the next line. Input read ahead from a pipe or a terminal cannot be
    // given back.
    void give_back_unread();

private:
    bool fill();  // reads more bytes; false at the end of the input
    void keep_shown(char byte);

    int fd_;
    std::string name_;
    std::string activity_;
    std::string buffer_;
    std::size_t begin_ = 0;  // next unread byte of buffer_
    std::size_t end_ = 0;    // end of the bytes read into buffer_
    bool at_end_ = false;
    bool content_ended_ = false;  // a CR or LF ended the line's content
    bool line_ended_ = false;     // the LF (or the end of the input) was passed
    long line_number_ = 0;
    std::int64_t column_ = 1;
    // The line as far as it was read, for diagnostics: its start, or once it grows
    // long, only its last bytes (shown_first_column_ is the column of shown_[0]).
    std::string shown_;
    std::int64_t shown_first_column_ = 1;
};

}  // namespace ozone
