// SPDX-License-Identifier: Apache-2.0
// A descriptor that closes itself on every path.
#pragma once

#include <utility>

namespace ozone {

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes ownership of `fd`; -1 holds nothing.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = other.release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // Hands the descriptor over, no longer owned.
    int release() { return std::exchange(fd_, -1); }
    // Closes it now: 0, or the error number the close gave (the data written may not
    // have reached the file).
    int close() noexcept;

private:
    int fd_ = -1;
};

}  // namespace ozone
