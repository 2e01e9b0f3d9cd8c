// SPDX-License-Identifier: Apache-2.0
// Comparing a file with its snapshot.
#include "io/file_snapshot.h"

#include "io/system.h"
#include "text/failure.h"

namespace ozone {

std::optional<FileSnapshot> snapshot_of(int fd) {
    struct stat info;
    if (fd < 0 || sys::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // The data's last change as one count of nanoseconds: 5 s and 20 ns give 5,000,000,020, so two
    // changes within one second still differ.
    return FileSnapshot{info.st_size, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

void check_unchanged(int fd, const std::optional<FileSnapshot>& before, std::string_view name) {
    const std::optional<FileSnapshot> now = snapshot_of(fd);
    // A descriptor that was no regular file at opening, or cannot be asked now, is not checked.
    if (!before || !now) return;
    const bool shortened = now->size < before->size;
    // At the same size a new change time means rewritten; a larger file passes whatever its time,
    // since only its opening size was read.
    const bool rewritten = now->size == before->size && now->changed_ns != before->changed_ns;
    if (shortened || rewritten) {
        throw run_failure(exit_status::file_failure, "cannot read " + std::string(name) + ": another program " +
                                                         (shortened ? "shortened" : "changed") + " it while it was read; nothing written");
    }
}

}  // namespace ozone
