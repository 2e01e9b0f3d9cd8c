// SPDX-License-Identifier: Apache-2.0
// Positioned reads and writes through the system seam, whole or failing.
#include "io/positioned_file.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "io/system.h"

namespace ozone {
namespace {

// Every few megabytes the system is asked to start writing the file to the disk, so
// that the sync before the commit finds little left to wait for.
constexpr std::uint64_t writeback_step = 8 << 20;
// Writes are gathered up to this many bytes; a larger one goes through at once.
constexpr std::size_t gathering = 1 << 20;

}  // namespace

int PositionedFile::failed(int error) {
    if (failure_ == 0) failure_ = error;
    return error;
}

int PositionedFile::write_at(std::uint64_t offset, std::span<const unsigned char> bytes) {
    const bool follows = !gathered_.empty() && offset == gathered_offset_ + gathered_.size();
    if (follows && gathered_.size() + bytes.size() <= gathering) {
        gathered_.insert(gathered_.end(), bytes.begin(), bytes.end());
        return 0;
    }
    if (const int error = flush(); error != 0) return error;
    if (bytes.size() >= gathering || !room_to_gather()) return write_through(offset, bytes);
    gathered_.assign(bytes.begin(), bytes.end());
    gathered_offset_ = offset;
    return 0;
}

bool PositionedFile::room_to_gather() {
    if (gathered_.capacity() >= gathering) return true;
    // Within this room, gathering never allocates: nothing throws into the library.
    // Without it, writes go through one by one.
    try {
        gathered_.reserve(gathering);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int PositionedFile::flush() {
    if (gathered_.empty()) return 0;
    const int error = write_through(gathered_offset_, gathered_);
    gathered_.clear();
    return error;
}

int PositionedFile::write_through(std::uint64_t offset, std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = sys::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (wrote < 0) return failed(errno);
        if (wrote == 0) return failed(ENOSPC);
        bytes = bytes.subspan(static_cast<std::size_t>(wrote));
        offset += static_cast<std::uint64_t>(wrote);
        unsynced_ += static_cast<std::uint64_t>(wrote);
    }
    if (unsynced_ >= writeback_step) {
        // From the start to the end of the file: parts already on their way are passed over.
        sys::start_writeback(fd_, 0, 0);
        unsynced_ = 0;
    }
    return 0;
}

int PositionedFile::read_at(std::uint64_t offset, std::span<unsigned char> bytes) {
    if (const int error = flush(); error != 0) return error;
    while (!bytes.empty()) {
        const ssize_t got = sys::pread(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (got < 0) return failed(errno);
        if (got == 0) {
            std::memset(bytes.data(), 0, bytes.size());
            return 0;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return 0;
}

int PositionedFile::truncate(std::uint64_t length) {
    if (const int error = flush(); error != 0) return error;
    if (sys::ftruncate(fd_, static_cast<off_t>(length)) != 0) return failed(errno);
    return 0;
}

}  // namespace ozone
