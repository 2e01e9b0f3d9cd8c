// SPDX-License-Identifier: Apache-2.0
// An output written as bytes in order through a descriptor it does not own: the CSV
// output.
#pragma once

#include <string>
#include <string_view>

namespace ozone {

class ByteFile {
public:
    // Writes to `fd` from where it stands; failures name `shown_name`.
    ByteFile(int fd, std::string shown_name);

    // Throws RunFailure (status 12) when the bytes cannot be written. Every few
    // megabytes the system is asked to start writing them to the disk, so that the
    // sync before the output's commit finds little left to wait for.
    void write(std::string_view bytes);

private:
    int fd_;
    std::string shown_name_;
    long long written_ = 0;       // bytes written through this object
    long long written_back_ = 0;  // bytes whose writing to the disk was started
};

}  // namespace ozone
