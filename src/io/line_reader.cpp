// SPDX-License-Identifier: Apache-2.0
// Lines are found with memchr over one fixed buffer refilled by large reads.
#include "io/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/system.h"
#include "io/termination_watch.h"

namespace ozone {
namespace {

// The least buffer size: capacity_ is the larger of this and kept_length, so a 4096-byte
// kept_length still reads in 131072-byte chunks.
constexpr std::size_t chunk_size = 128 * 1024;

std::string_view up_to_carriage_return(const char* start, std::size_t length) {
    const void* cr = std::memchr(start, '\r', length);
    return {start, cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - start) : length};
}

// The line's content before its end: up to its first CR, or `whole`, all of it less
// one CR at its end.
std::string_view content_of(const char* start, std::size_t length, bool whole) {
    if (!whole) return up_to_carriage_return(start, length);
    // Only one CR just before the LF or the file's end is dropped: "a\rb\r" gives "a\rb".
    return {start, length > 0 && start[length - 1] == '\r' ? length - 1 : length};
}

}  // namespace

// The buffer has slack zeroed bytes past capacity_, so fixed-record readers may read past the
// view's end without leaving the allocation.
LineReader::LineReader(int fd, std::size_t kept_length, std::int64_t offset, std::atomic<std::uint64_t>* progress)
    : fd_(fd), offset_(offset), progress_(progress), capacity_(std::max(kept_length, chunk_size)), buffer_(new char[capacity_ + slack]()) {}

bool LineReader::fill() {
    if (at_end_) return false;
    pause_if_terminating();
    // Unread bytes move to the start, so a line split between chunks stays contiguous: begin_ 100
    // and end_ 300 leave 200 bytes at 0 to 200.
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // At most one read per call: a full buffer returns true without reading.
    while (end_ < capacity_) {
        char* into = buffer_.get() + end_;
        const ssize_t got = offset_ >= 0 ? sys::pread(fd_, into, capacity_ - end_, offset_) : sys::read(fd_, into, capacity_ - end_);
        if (got > 0) {
            end_ += static_cast<std::size_t>(got);
            bytes_read_ += static_cast<std::uint64_t>(got);
            if (offset_ >= 0) offset_ += got;
            if (progress_ != nullptr) progress_->fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
            return true;
        }
        // A read of zero and a failed read both end the input; only a failure sets error_number_,
        // which callers check to tell them apart.
        if (got < 0) error_number_ = errno;
        at_end_ = true;
        return false;
    }
    return true;
}

bool LineReader::pass_over_rest_of_line() {
    for (;;) {
        const char* start = buffer_.get() + begin_;
        if (const void* lf = std::memchr(start, '\n', end_ - begin_)) {
            begin_ += static_cast<std::size_t>(static_cast<const char*>(lf) - start) + 1;
            rest_of_line_pending_ = false;
            return true;
        }
        // No LF in the buffer: all of it belongs to the cut line and is dropped; reaching the end
        // of the file without an LF counts as success.
        begin_ = end_ = 0;
        if (!fill()) return error_number_ == 0;
    }
}

LineReader::Result LineReader::window(std::string_view& bytes, std::size_t wanted) {
    if (rest_of_line_pending_ && !pass_over_rest_of_line()) return Result::error;
    // Reads until `wanted` bytes are unread or the file ends; fill compacts first, so `wanted` up
    // to capacity_ can be met.
    while (end_ - begin_ < wanted && fill()) {
    }
    if (error_number_ != 0) return Result::error;
    bytes = {buffer_.get() + begin_, end_ - begin_};
    return bytes.empty() ? Result::end : Result::line;
}

LineReader::Result LineReader::next_line(std::string_view& content, bool whole) {
    if (rest_of_line_pending_ && !pass_over_rest_of_line()) return Result::error;
    // Kept relative to begin_, which fill's compaction preserves as an offset, so bytes already
    // scanned are not scanned again after a refill.
    std::size_t searched = 0;  // bytes after begin_ known to hold no LF
    for (;;) {
        const char* start = buffer_.get() + begin_;
        const std::size_t available = end_ - begin_;
        if (const void* lf = std::memchr(start + searched, '\n', available - searched)) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
            content = content_of(start, length, whole);
            begin_ += length + 1;
            ++line_number_;
            return Result::line;
        }
        searched = available;
        // A buffer full of one line with no LF: the line is cut at capacity_ bytes.
        if (available == capacity_) {
            // Too long to keep whole: keep its start, pass over the rest next time.
            content = whole ? std::string_view(start, available) : up_to_carriage_return(start, available);
            begin_ = end_;
            rest_of_line_pending_ = true;
            ++line_number_;
            return Result::line;
        }
        if (!fill()) {
            if (error_number_ != 0) return Result::error;
            // The end of the file with bytes left gives a last line without a terminator.
            if (end_ == begin_) return Result::end;
            content = content_of(buffer_.get() + begin_, end_ - begin_, whole);
            begin_ = end_;
            ++line_number_;
            return Result::line;
        }
    }
}

}  // namespace ozone
