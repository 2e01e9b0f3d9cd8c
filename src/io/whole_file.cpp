// SPDX-License-Identifier: Apache-2.0
// Reading a descriptor to its end in chunks.
#include "io/whole_file.h"

#include <array>
#include <cerrno>

#include "io/system.h"
#include "text/failure.h"

namespace ozone {

std::string read_whole(int fd, const std::string& name) {
    std::string text;
    std::array<char, 64 * 1024> chunk;
    for (;;) {
        const ssize_t got = sys::read(fd, chunk.data(), chunk.size());
        if (got < 0) throw file_failure(name, "read", errno);
        if (got == 0) return text;
        text.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace ozone
