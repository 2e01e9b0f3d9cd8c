// Temporary names, the commit by rename and the clean-up after a failure.
#include "sites/write/pending_outputs.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "text/failure.h"

namespace ozone {
namespace {

namespace fs = std::filesystem;

std::string temporary_pattern(const std::string& final_path) {
    const fs::path path(final_path);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string name = ".";
    name += path.filename().string();
    name += ".ozone_sites-XXXXXX";
    return (folder / name).string();
}

bool is_directory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

PendingOutputs::PendingOutputs() {
    // Files get the permissions any new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    new_file_mode_ = 0666 & ~mask;
}

std::string PendingOutputs::add_file(const std::string& final_path) {
    if (is_directory(final_path)) throw file_failure(final_path, "write", EISDIR);
    std::string temporary = temporary_pattern(final_path);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) throw file_failure(final_path, "create a temporary file beside", errno);
    ::fchmod(fd, new_file_mode_);
    ::close(fd);
    std::lock_guard lock(guard_);
    files_.push_back({final_path, temporary});
    return temporary;
}

std::string PendingOutputs::add_folder(const std::string& final_folder) {
    bool created = false;
    if (::mkdir(final_folder.c_str(), 0777) == 0) {
        created = true;
    } else if (errno != EEXIST) {
        throw file_failure(final_folder, "create the folder", errno);
    } else if (!is_directory(final_folder)) {
        throw file_failure(final_folder, "write into", ENOTDIR);
    }
    std::string temporary = (fs::path(final_folder) / ".ozone_sites-XXXXXX").string();
    if (::mkdtemp(temporary.data()) == nullptr) {
        const int error = errno;
        if (created) ::rmdir(final_folder.c_str());
        throw file_failure(final_folder, "create a temporary folder in", error);
    }
    std::lock_guard lock(guard_);
    folders_.push_back({final_folder, temporary, created});
    return temporary;
}

void PendingOutputs::commit() {
    std::lock_guard lock(guard_);
    for (const Folder& folder : folders_) {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.temporary_path, error)) {
            const fs::path target = fs::path(folder.final_path) / entry.path().filename();
            if (::rename(entry.path().c_str(), target.c_str()) != 0) throw file_failure(target.string(), "write", errno);
        }
        if (error) throw file_failure(folder.final_path, "write into", error.value());
        ::rmdir(folder.temporary_path.c_str());
    }
    for (const File& file : files_) {
        if (::rename(file.temporary_path.c_str(), file.final_path.c_str()) != 0) throw file_failure(file.final_path, "write", errno);
    }
    committed_ = true;
}

void PendingOutputs::discard() noexcept {
    std::lock_guard lock(guard_);
    discarded_ = true;
    if (committed_) return;
    for (const File& file : files_) ::unlink(file.temporary_path.c_str());
    for (const Folder& folder : folders_) {
        std::error_code ignored;
        fs::remove_all(folder.temporary_path, ignored);
        if (folder.created) ::rmdir(folder.final_path.c_str());
    }
}

}  // namespace ozone
