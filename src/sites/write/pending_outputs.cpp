// SPDX-License-Identifier: Apache-2.0
// Temporary names, the commit by rename with its undo, and the clean-up.
#include "sites/write/pending_outputs.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unordered_map>

#include "io/file_lock.h"
#include "sites/write/output_places.h"

namespace ozone {
namespace {

namespace fs = std::filesystem;

// mkostemp and mkdtemp replace the trailing XXXXXX; the same mark names the temporary folder of
// add_folder.
constexpr std::string_view temporary_mark = ".ozone_sites-XXXXXX";
// Appended to a single file's temporary name to make the backup name used during commit.
constexpr std::string_view backup_suffix = ".old";

// The longest file name the folder takes.
std::size_t name_limit(const fs::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 when the folder has no limit or the query fails; 255 is then assumed.
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// ".NAME.ozone_sites-XXXXXX" beside `final_path`, NAME shortened so that the name,
// and its backup name, fit the folder.
std::string temporary_pattern(const fs::path& final_path) {
    const fs::path folder = final_path.has_parent_path() ? final_path.parent_path() : fs::path(".");
    const std::string name = final_path.filename().string();
    // The room left for NAME after the leading dot, the 19-character mark and the 4-character
    // ".old". With a limit of 255: 255 - 1 - 19 - 4 = 231, so a 300-character name keeps 231
    // characters, the temporary name is 251 long and its backup name exactly 255.
    const std::size_t room = name_limit(folder) - 1 - temporary_mark.size() - backup_suffix.size();
    std::string temporary = ".";
    temporary.append(name, 0, std::min(room, name.size())).append(temporary_mark);
    return (folder / temporary).string();
}

std::optional<struct stat> status_at(const std::string& path) {
    struct stat info;
    // stat follows links; any failure, not only a missing file, gives nullopt.
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

bool exists_as_entry(const std::string& path) {
    struct stat info;
    // lstat, so a dangling link still counts as an entry that a rename would replace.
    return ::lstat(path.c_str(), &info) == 0;
}

// Exclusive flock locks on the folders a commit renames in, taken in one order by
// every run, so that two runs' commits never interleave.
class FolderLocks {
public:
    explicit FolderLocks(std::vector<std::string> folders) {
        std::vector<std::pair<FileIdentity, int>> locks;
        for (const std::string& folder : folders) {
            // A folder that cannot be opened or stat'ed is left unlocked rather than failing the
            // commit.
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat info;
            if (fd < 0) continue;
            if (::fstat(fd, &info) != 0) {
                ::close(fd);
                continue;
            }
            locks.emplace_back(FileIdentity{info.st_dev, info.st_ino}, fd);
        }
        // Sorting by device and inode gives every run the same lock order, so two commits cannot
        // each hold a lock the other waits for.
        std::sort(locks.begin(), locks.end(),
                  [](const auto& a, const auto& b) { return std::pair(a.first.device, a.first.inode) < std::pair(b.first.device, b.first.inode); });
        for (std::size_t i = 0; i < locks.size(); ++i) {
            // Two paths to one folder become adjacent after sorting; flock locks belong to the
            // open file, so locking a second descriptor of the same folder would wait on this
            // run's own lock.
            if (i > 0 && locks[i].first == locks[i - 1].first) {
                ::close(locks[i].second);
                continue;
            }
            // Waits until the lock is granted, retrying when a signal interrupts the wait.
            while (::flock(locks[i].second, LOCK_EX) != 0 && errno == EINTR) {
            }
            fds_.push_back(locks[i].second);
        }
    }
    ~FolderLocks() {
        // Closing the descriptors releases the locks, at the end of commit.
        for (const int fd : fds_) ::close(fd);
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

private:
    std::vector<int> fds_;
};

RunFailure stopped() { return {exit_status::file_failure, program_name() + ": stopped; no output written\n"}; }

}  // namespace

PendingOutputs::PendingOutputs() {
    // Files get the permissions any new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // For example, a mask of 022 gives 0644.
    new_file_mode_ = 0666 & ~mask;
}

PendingOutputs::~PendingOutputs() {
    for (const File& file : files_) {
        // Standard output is not this object's to close; the lock descriptors are closed with the
        // files.
        if (file.target.fd != STDOUT_FILENO) ::close(file.target.fd);
    }
    for (const int fd : locks_) ::close(fd);
}

const PendingFile& PendingOutputs::add_file(const std::string& path) {
    std::lock_guard lock(guard_);
    // Once discard has run, no new output may be started.
    if (discarded_) throw stopped();
    if (path == "-") {
        // Standard output is streamed: no final or temporary path, nothing to rename at commit.
        files_.push_back({"", "", {STDOUT_FILENO, "standard output", true}});
        return files_.back().target;
    }
    // Links are followed so that the commit replaces the file a link names, not the link.
    const std::string final_path = followed_path(path);
    const std::optional<struct stat> earlier = status_at(final_path);
    if (earlier && S_ISDIR(earlier->st_mode)) throw file_failure(path, "write", EISDIR);
    if (earlier && !S_ISREG(earlier->st_mode)) {
        // A FIFO or a device takes the bytes as they come: there is nothing to rename.
        const int fd = ::open(final_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) throw file_failure(path, "write", errno);
        files_.push_back({"", "", {fd, path, true}});
        return files_.back().target;
    }
    int locked = -1;
    if (earlier) {
        // Held for the whole run, in both styles, as the series program holds its
        // outputs: a second run writing the same file ends at once.
        locked = ::open(final_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (locked >= 0) locks_.push_back(locked);
        if (locked >= 0) lock_for_writing(locked, path);
    }
    std::string temporary = temporary_pattern(final_path);
    // mkostemp rewrites the Xs of temporary in place, so the stored temporary_path is the real
    // name.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) throw file_failure(path, "create a temporary file beside", errno);
    // A file that replaces an earlier output keeps its permission bits and, where the
    // run may, its owner.
    ::fchmod(fd, earlier ? (earlier->st_mode & 07777) : new_file_mode_);
    if (earlier && ::fchown(fd, earlier->st_uid, earlier->st_gid) != 0) {
        // Only the owner's own files can be given away; the bits still carry over.
    }
    // streamed false: commit renames this temporary onto final_path.
    files_.push_back({final_path, temporary, {fd, path, false}});
    return files_.back().target;
}

std::string PendingOutputs::add_folder(const std::string& folder, const std::vector<std::string>& names,
                                       const std::function<RunFailure(std::size_t, std::size_t)>& same_name) {
    std::lock_guard lock(guard_);
    if (discarded_) throw stopped();
    bool created = false;
    // created records whether this call made the folder, so that a failure here or a later discard
    // removes it.
    if (::mkdir(folder.c_str(), 0777) == 0) {
        created = true;
    } else if (errno != EEXIST) {
        throw file_failure(folder, "create the folder", errno);
    } else if (const std::optional<struct stat> info = status_at(folder); !info || !S_ISDIR(info->st_mode)) {
        throw file_failure(folder, "write into", ENOTDIR);
    }
    const auto remove_created = [&] {
        if (created) ::rmdir(folder.c_str());
    };
    for (const std::string& name : names) {
        const std::string final_path = folder + "/" + name;
        // A name already held by a folder would make the rename fail at commit, so it is refused
        // before anything is created.
        if (const std::optional<struct stat> info = status_at(final_path); info && S_ISDIR(info->st_mode)) {
            remove_created();
            throw file_failure(final_path, "write", EISDIR);
        }
    }
    std::string temporary = (fs::path(folder) / temporary_mark).string();
    // The temporary folder sits inside the output folder, so commit's renames stay on one
    // filesystem.
    if (::mkdtemp(temporary.data()) == nullptr) {
        const int error = errno;
        remove_created();
        throw file_failure(folder, "create a temporary folder in", error);
    }
    // Recorded before the files are made, so discard removes the temporary folder even if an open
    // below throws.
    folders_.push_back({folder, temporary, created, names});
    std::unordered_map<unsigned long long, std::size_t> made;  // inode: the name that made it
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = temporary + "/" + names[i];
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode_);
        if (fd < 0) {
            const int error = errno;
            struct stat info;
            // EEXIST in a fresh folder means an earlier name opened the same entry; its inode
            // found in made gives that name's index for same_name to report.
            if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && made.contains(info.st_ino)) throw same_name(made[info.st_ino], i);
            throw file_failure(folder + "/" + names[i], "write", error);
        }
        struct stat info;
        if (::fstat(fd, &info) == 0) made[info.st_ino] = i;
        ::close(fd);
    }
    return temporary;
}

void PendingOutputs::commit() {
    std::lock_guard lock(guard_);
    if (discarded_) throw stopped();
    std::vector<Move> moves;
    std::vector<std::string> folders;
    for (const Folder& folder : folders_) {
        folders.push_back(folder.final_path);
        for (std::size_t i = 0; i < folder.names.size(); ++i) {
            // Links are followed at commit time, per name.
            const std::string final_path = followed_path(folder.final_path + "/" + folder.names[i]);
            // The backup stays inside the temporary folder as "~" and the name's index.
            moves.push_back({folder.temporary_path + "/" + folder.names[i], final_path, folder.temporary_path + "/~" + std::to_string(i), false});
        }
    }
    for (const File& file : files_) {
        if (file.target.streamed) continue;
        folders.push_back(fs::path(file.final_path).has_parent_path() ? fs::path(file.final_path).parent_path().string() : ".");
        moves.push_back({file.temporary_path, file.final_path, file.temporary_path + std::string(backup_suffix), false});
    }
    const FolderLocks locks(folders);
    std::vector<Move> done;
    for (Move& move : moves) {
        // The new file takes the permission bits the earlier file has now.
        if (const std::optional<struct stat> earlier = status_at(move.final_path); earlier && S_ISREG(earlier->st_mode)) {
            ::chmod(move.temporary.c_str(), earlier->st_mode & 07777);
        }
        // The earlier output stays reachable under the backup name until every rename
        // has succeeded.
        move.had_earlier = exists_as_entry(move.final_path);
        // A hard link keeps final_path in place so the rename below replaces it atomically; if
        // linking fails, the earlier file is moved aside instead.
        if (move.had_earlier && ::link(move.final_path.c_str(), move.backup.c_str()) != 0 &&
            ::rename(move.final_path.c_str(), move.backup.c_str()) != 0) {
            const int error = errno;
            undo(done);
            throw file_failure(move.final_path, "write", error);
        }
        if (::rename(move.temporary.c_str(), move.final_path.c_str()) != 0) {
            const int error = errno;
            // This move's earlier file is put back before the completed moves are undone.
            if (move.had_earlier) ::rename(move.backup.c_str(), move.final_path.c_str());
            undo(done);
            throw file_failure(move.final_path, "write", error);
        }
        done.push_back(move);
    }
    // Backups are removed only once every rename has succeeded.
    for (const Move& move : done) {
        if (move.had_earlier) ::unlink(move.backup.c_str());
    }
    // rmdir succeeds only on an empty folder, which it is once every name and backup has left it.
    for (const Folder& folder : folders_) ::rmdir(folder.temporary_path.c_str());
    committed_ = true;
}

void PendingOutputs::undo(const std::vector<Move>& done) noexcept {
    // Undone newest first; a name that had no earlier file is simply removed.
    for (auto move = done.rbegin(); move != done.rend(); ++move) {
        if (move->had_earlier) {
            ::rename(move->backup.c_str(), move->final_path.c_str());
        } else {
            ::unlink(move->final_path.c_str());
        }
    }
}

bool PendingOutputs::discard() noexcept {
    std::lock_guard lock(guard_);
    // exchange makes repeat calls do nothing; after a commit nothing is removed and true tells the
    // caller the outputs stand.
    if (discarded_.exchange(true) || committed_) return committed_;
    for (const File& file : files_) {
        if (!file.target.streamed) ::unlink(file.temporary_path.c_str());
    }
    for (const Folder& folder : folders_) {
        std::error_code ignored;
        // The error code keeps remove_all from throwing inside this noexcept function.
        fs::remove_all(folder.temporary_path, ignored);
        // Removes an output folder this run created, and only if it is empty.
        if (folder.created) ::rmdir(folder.final_path.c_str());
    }
    return false;
}

}  // namespace ozone
