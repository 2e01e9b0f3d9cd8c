// SPDX-License-Identifier: Apache-2.0
// Buffered reading of text lines from a file descriptor, LF or CR LF terminated.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace ozone {

class LineReader {
public:
    enum class Result { line, end, error };

    // Reads `fd` (not owned) in chunks; lines longer than `kept_length` keep only
    // their first `kept_length` bytes and the rest of the line is passed over, so
    // memory stays bounded whatever the input. With an `offset`, reads from there on
    // without moving the descriptor's own offset, so that two readers can share one
    // open file. Every chunk read is added to `progress` when given.
    LineReader(int fd, std::size_t kept_length, std::int64_t offset = -1, std::atomic<std::uint64_t>* progress = nullptr);

    // The next line's content: everything up to its first CR or LF. A last line
    // without terminator is a line; an empty line is a line. The view stays valid
    // until the next call.
    Result next(std::string_view& content) { return next_line(content, false); }
    // The same, but the content is everything before the line's LF less one CR just
    // before it (or before the file's end): a CR elsewhere stays in it, for readers
    // that refuse it. A line longer than `kept_length` is cut as above, and
    // line_cut() says so until the next call.
    Result next_whole(std::string_view& content) { return next_line(content, true); }
    bool line_cut() const { return rest_of_line_pending_; }

    // Direct access for readers of fixed-length records: the unread bytes, at least
    // `wanted` of them unless the file ends first (`wanted` must not exceed the
    // buffer). Reading up to `slack` bytes past the returned view is always safe.
    Result window(std::string_view& bytes, std::size_t wanted);
    // The first `length` bytes of the window are one line with its terminator.
    void consume_line(std::size_t length) { consume_lines(length, 1); }
    // The first `length` bytes of the window are `lines` lines with their terminators.
    void consume_lines(std::size_t length, long lines) {
        begin_ += length;
        line_number_ += lines;
    }

    static constexpr std::size_t slack = 64;

    long line_number() const { return line_number_; }
    // Bytes of the file passed so far (lines handed out, with their ends), counted
    // from where the reading began; exact only at a line start (see at_line_start).
    std::uint64_t bytes_passed() const { return bytes_read_ - (end_ - begin_); }
    bool at_line_start() const { return !rest_of_line_pending_; }
    int error_number() const { return error_number_; }

private:
    bool fill();  // reads more bytes after the unread ones; false at end of file or on error
    bool pass_over_rest_of_line();
    Result next_line(std::string_view& content, bool whole);

    int fd_;
    std::int64_t offset_;  // where the next positioned read starts, or -1
    std::atomic<std::uint64_t>* progress_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;  // first unread byte
    std::size_t end_ = 0;    // one past the last byte read from the file
    bool at_end_ = false;
    bool rest_of_line_pending_ = false;
    long line_number_ = 0;
    int error_number_ = 0;
    std::uint64_t bytes_read_ = 0;  // from the file descriptor, in all
};

}  // namespace ozone
