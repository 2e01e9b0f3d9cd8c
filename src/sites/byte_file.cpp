// Writing all bytes or failing with the file's name.
#include "sites/byte_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "text/failure.h"

namespace ozone {

// Opens without O_CREAT, so the file must already exist; O_TRUNC empties it, and failures name the
// shown name rather than the path.
ByteFile::ByteFile(const std::string& path, std::string shown_name) : shown_name_(std::move(shown_name)) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) throw file_failure(shown_name_, "write", errno);
}

ByteFile::~ByteFile() {
    if (fd_ >= 0) ::close(fd_);
}

void ByteFile::write(std::string_view bytes) {
    // A write may take only part of the bytes, so the loop repeats until all are written.
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd_, bytes.data(), bytes.size());
        if (wrote > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(wrote));
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else {
            // A return of zero, with no error number, is reported as ENOSPC.
            throw file_failure(shown_name_, "write", wrote < 0 ? errno : ENOSPC);
        }
    }
}

void ByteFile::close() {
    // The descriptor is cleared before closing, so the destructor never closes it twice, even when
    // this throws; EINTR is not a failure.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw file_failure(shown_name_, "write", errno);
}

}  // namespace ozone
