// SPDX-License-Identifier: Apache-2.0
// A text read line by line, a byte at a time, wherever its bytes come from: what the
// free-form reader reads.
#pragma once

#include <cstdint>

#include "text/failure.h"

namespace ozone {

class LineBytes {
public:
    virtual ~LineBytes() = default;

    // Starts the next line; false when the input has no byte left.
    virtual bool start_line() = 0;
    // The next byte of the line's content (which ends at its first CR or LF), or -1
    // at the end of the content.
    virtual int peek() = 0;
    virtual void advance() = 0;
    // 1-based column of the byte peek() shows.
    virtual std::int64_t column() const = 0;
    // Passes over the rest of the line and its line end.
    virtual void finish_line() = 0;

    // The failure for `error` at `column` of the current line, which is shown around it.
    virtual RunFailure failure_at(std::int64_t column, FieldError error) = 0;
    [[noreturn]] void fail(std::int64_t column, FieldError error) { throw failure_at(column, error); }
    // The failure for input that ended early.
    virtual RunFailure ended() const = 0;
};

}  // namespace ozone
