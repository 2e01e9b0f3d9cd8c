// SPDX-License-Identifier: Apache-2.0
// Writing all bytes or failing with the file's name.
#include "io/byte_file.h"

#include "io/system.h"
#include "io/write_all.h"
#include "text/failure.h"

namespace ozone {

ByteFile::ByteFile(int fd, std::string shown_name) : fd_(fd), shown_name_(std::move(shown_name)) {}

namespace {

constexpr long long writeback_step = 8LL << 20;

}  // namespace

void ByteFile::write(std::string_view bytes) {
    if (const int error = write_all(fd_, bytes); error != 0) throw file_failure(shown_name_, "write", error);
    written_ += static_cast<long long>(bytes.size());
    if (written_ - written_back_ >= writeback_step) {
        // Where the file does not start at offset 0 or cannot take it (a pipe), this
        // only fails: the sync at the commit does it all.
        const off_t start = sys::lseek(fd_, 0, SEEK_CUR) - static_cast<off_t>(written_ - written_back_);
        if (start >= 0) sys::start_writeback(fd_, start, static_cast<off_t>(written_ - written_back_));
        written_back_ = written_;
    }
}

}  // namespace ozone
