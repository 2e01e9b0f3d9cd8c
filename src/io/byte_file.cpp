// SPDX-License-Identifier: Apache-2.0
// Writing all bytes or failing with the file's name.
#include "io/byte_file.h"

#include "io/write_all.h"
#include "text/failure.h"

namespace ozone {

ByteFile::ByteFile(int fd, std::string shown_name) : fd_(fd), shown_name_(std::move(shown_name)) {}

void ByteFile::write(std::string_view bytes) {
    if (const int error = write_all(fd_, bytes); error != 0) throw file_failure(shown_name_, "write", error);
}

}  // namespace ozone
