// Writing all bytes or failing with the file's name.
#include "io/byte_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/write_all.h"
#include "text/failure.h"

namespace ozone {

ByteFile::ByteFile(const std::string& path, std::string shown_name) : shown_name_(std::move(shown_name)) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) throw file_failure(shown_name_, "write", errno);
}

ByteFile::~ByteFile() {
    if (fd_ >= 0) ::close(fd_);
}

void ByteFile::write(std::string_view bytes) {
    if (const int error = write_all(fd_, bytes); error != 0) throw file_failure(shown_name_, "write", error);
}

void ByteFile::close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw file_failure(shown_name_, "write", errno);
}

}  // namespace ozone
