// SPDX-License-Identifier: Apache-2.0
// An output written at chosen offsets through a descriptor it does not own: the
// NetCDF file, whose library lays out its parts itself. Nothing here throws, as the
// library's C code calls it: each call returns 0 or the errno value of its failure,
// and the first failure is kept for the command's message.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ozone {

class PositionedFile {
public:
    explicit PositionedFile(int fd) : fd_(fd) {}

    // Writes that follow one another are gathered and handed to the system together:
    // the library writes many small pieces, each of which would cost the system a
    // call and the zeroing of the rest of its page. A failure may so be seen by a
    // later call; flush() sees the last.
    int write_at(std::uint64_t offset, std::span<const unsigned char> bytes);
    // Bytes beyond the end of the file read as zeros.
    int read_at(std::uint64_t offset, std::span<unsigned char> bytes);
    int truncate(std::uint64_t length);
    // Hands the gathered writes to the system; before the file is synced.
    int flush();

    // The errno value of the first failure, or 0.
    int failure() const { return failure_; }

private:
    int failed(int error);
    int write_through(std::uint64_t offset, std::span<const unsigned char> bytes);
    bool room_to_gather();

    int fd_;
    int failure_ = 0;
    std::uint64_t unsynced_ = 0;  // bytes written since the disk writes were last started
    std::vector<unsigned char> gathered_;
    std::uint64_t gathered_offset_ = 0;  // where gathered_ goes in the file
};

}  // namespace ozone
