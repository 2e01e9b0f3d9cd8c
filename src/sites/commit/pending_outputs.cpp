// SPDX-License-Identifier: Apache-2.0
// Temporary names, the commit by rename with its undo, and the clean-up.
#include "sites/commit/pending_outputs.h"

#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <unordered_map>

#include "io/file_lock.h"
#include "io/file_removal.h"
#include "io/system.h"
#include "sites/commit/output_places.h"
#include "text/characters.h"

namespace ozone {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view temporary_mark = ".ozone_sites-XXXXXX";
constexpr std::string_view backup_suffix = ".old";

// The longest file name the folder takes.
std::size_t name_limit(const fs::path& folder) {
    const long limit = sys::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

// ".NAME.ozone_sites-XXXXXX" beside `final_path`, NAME shortened so that the name,
// and its backup name, fit the folder.
std::string temporary_pattern(const fs::path& final_path) {
    const fs::path folder = final_path.has_parent_path() ? final_path.parent_path() : fs::path(".");
    const std::string name = final_path.filename().string();
    const std::size_t room = name_limit(folder) - 1 - temporary_mark.size() - backup_suffix.size();
    std::string temporary = ".";
    temporary.append(name, 0, std::min(room, name.size())).append(temporary_mark);
    return (folder / temporary).string();
}

std::optional<struct stat> status_at(const std::string& path) {
    struct stat info;
    if (sys::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

bool exists_as_entry(const std::string& path) {
    struct stat info;
    return sys::lstat(path.c_str(), &info) == 0;
}

// Exclusive flock locks on the folders a commit renames in, taken in one order by
// every run, so that two runs' commits never interleave.
class FolderLocks {
public:
    explicit FolderLocks(const std::vector<std::string>& folders) {
        std::vector<std::pair<FileIdentity, FileDescriptor>> locks;
        for (const std::string& folder : folders) {
            FileDescriptor fd(sys::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (const std::optional<FileIdentity> identity = identity_of(fd.get())) locks.emplace_back(*identity, std::move(fd));
        }
        std::sort(locks.begin(), locks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < locks.size(); ++i) {
            if (i > 0 && locks[i].first == locks[i - 1].first) continue;
            sys::flock(locks[i].second.get(), LOCK_EX);
            held_.push_back(std::move(locks[i].second));
        }
    }

    // Makes the folders' new entries durable: 0, or the error number.
    int sync() const {
        for (const FileDescriptor& folder : held_) {
            if (sys::fsync(folder.get()) != 0 && errno != EINVAL) return errno;
        }
        return 0;
    }

private:
    std::vector<FileDescriptor> held_;
};

// The failure of a commit whose undo could not put every earlier output back: says
// which outputs hold this run's result and where their earlier content is kept.
RunFailure undo_failed(RunFailure failure, const std::vector<std::string>& kept_new) {
    std::string list;
    for (std::size_t i = 0; i < kept_new.size(); ++i) list += (i == 0 ? "" : i + 1 == kept_new.size() ? " and " : ", ") + kept_new[i];
    return continued_failure(std::move(failure), "; putting the earlier outputs back failed too: " + list +
                                                     (kept_new.size() == 1 ? " holds" : " hold") +
                                                     " this run's result, every other output its earlier content");
}

// The failure for `output` when a folder it needs is missing: names the outermost
// missing one of `folder` and its parents, which the run does not create.
RunFailure missing_folder(const std::string& output, fs::path folder) {
    fs::path missing = folder;
    for (fs::path parent = folder.parent_path(); !parent.empty() && parent != folder; folder = parent, parent = parent.parent_path()) {
        struct stat info;
        if (sys::stat(parent.c_str(), &info) == 0) break;
        missing = parent;
    }
    return write_failure(output, "the folder " + missing.string() + " does not exist; nothing written");
}

// Where the commit keeps the earlier file of a folder's `i`th name.
std::string backup_in(const PendingOutputs::Folder& folder, std::size_t i) { return folder.temporary_path + "/~" + std::to_string(i); }

// Where the commit keeps a folder's `i`th stale file, which it removes.
std::string stale_backup_in(const PendingOutputs::Folder& folder, std::size_t i) { return folder.temporary_path + "/~stale" + std::to_string(i); }

// Where the commit keeps the earlier file of a file output: beside its temporary file.
std::string backup_of(const std::string& temporary_path) { return temporary_path + std::string(backup_suffix); }

RunFailure stopped() { return run_failure(exit_status::file_failure, "stopped; no output written"); }

}  // namespace

PendingOutputs::PendingOutputs() {
    // Files get the permissions any new file would get.
    const mode_t mask = sys::umask(0);
    sys::umask(mask);
    new_file_mode_ = 0666 & ~mask;
}

PendingOutputs::~PendingOutputs() = default;

const PendingFile& PendingOutputs::add_file(const std::string& path) {
    std::lock_guard lock(guard_);
    if (discarded_) throw stopped();
    if (path == "-") {
        files_.push_back({"", "", {}, {STDOUT_FILENO, "standard output", true}});
        return files_.back().target;
    }
    const std::string final_path = followed_path(path);
    const std::optional<struct stat> earlier = status_at(final_path);
    if (earlier && S_ISDIR(earlier->st_mode)) throw file_failure(path, "write", EISDIR);
    if (earlier && !S_ISREG(earlier->st_mode)) {
        // A FIFO or a device takes the bytes as they come: there is nothing to rename.
        FileDescriptor fd(sys::open(final_path.c_str(), O_WRONLY | O_CLOEXEC));
        if (!fd.is_open()) throw file_failure(path, "write", errno);
        const int written_to = fd.get();
        files_.push_back({"", "", std::move(fd), {written_to, path, true}});
        return files_.back().target;
    }
    if (earlier) {
        // Held for the whole run, in both styles, as the series program holds its
        // outputs: a second run writing the same file ends at once.
        FileDescriptor locked(sys::open(final_path.c_str(), O_WRONLY | O_CLOEXEC));
        if (locked.is_open()) lock_for_writing(locked.get(), path);
        if (locked.is_open()) locks_.push_back(std::move(locked));
    }
    std::string temporary = temporary_pattern(final_path);
    FileDescriptor fd(sys::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.is_open()) {
        const int error = errno;
        if (error == ENOENT) throw missing_folder(path, fs::path(final_path).parent_path());
        throw file_failure(path, "create a temporary file beside", error);
    }
    // A file that replaces an earlier output keeps its permission bits and, where the
    // run may, its owner.
    sys::fchmod(fd.get(), earlier ? (earlier->st_mode & 07777) : new_file_mode_);
    if (earlier && sys::fchown(fd.get(), earlier->st_uid, earlier->st_gid) != 0) {
        // Only the owner's own files can be given away; the bits still carry over.
    }
    const int written_to = fd.get();
    files_.push_back({final_path, temporary, std::move(fd), {written_to, path, false}});
    return files_.back().target;
}

std::string PendingOutputs::add_folder(const std::string& folder, const std::vector<std::string>& names,
                                       const std::function<RunFailure(std::size_t, std::size_t)>& same_name) {
    std::lock_guard lock(guard_);
    if (discarded_) throw stopped();
    bool created = false;
    if (sys::mkdir(folder.c_str(), 0777) == 0) {
        created = true;
    } else if (errno != EEXIST) {
        if (errno == ENOENT) throw missing_folder(folder, fs::path(folder).parent_path());
        throw file_failure(folder, "create the folder", errno);
    } else if (const std::optional<struct stat> info = status_at(folder); !info || !S_ISDIR(info->st_mode)) {
        throw file_failure(folder, "write into", ENOTDIR);
    }
    const auto remove_created = [&] {
        if (created) sys::rmdir(folder.c_str());
    };
    for (const std::string& name : names) {
        const std::string final_path = folder + "/" + name;
        if (const std::optional<struct stat> info = status_at(final_path); info && S_ISDIR(info->st_mode)) {
            remove_created();
            throw file_failure(final_path, "write", EISDIR);
        }
    }
    std::string temporary = (fs::path(folder) / temporary_mark).string();
    if (sys::mkdtemp(temporary.data()) == nullptr) {
        const int error = errno;
        remove_created();
        throw file_failure(folder, "create a temporary folder in", error);
    }
    folders_.push_back({folder, temporary, created, names, {}});
    // The names made so far, by inode and by name with its letter case folded: in the
    // fresh temporary folder a name can only stand already where the file system
    // does not keep two names apart, and some give each spelling its own inode.
    std::unordered_map<unsigned long long, std::size_t> made;
    std::unordered_map<std::string, std::size_t> made_folded;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = temporary + "/" + names[i];
        const FileDescriptor fd(sys::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, new_file_mode_));
        if (!fd.is_open()) {
            const int error = errno;
            const std::optional<FileIdentity> standing = identity_at(path);
            if (error == EEXIST && standing && made.contains(standing->inode)) throw same_name(made[standing->inode], i);
            if (const auto folded = made_folded.find(lower_case(names[i])); error == EEXIST && folded != made_folded.end()) {
                throw same_name(folded->second, i);
            }
            throw file_failure(folder + "/" + names[i], "write", error);
        }
        if (const std::optional<FileIdentity> identity = identity_of(fd.get())) made[identity->inode] = i;
        made_folded.emplace(lower_case(names[i]), i);
    }
    return temporary;
}

void PendingOutputs::remove_with_folder(std::vector<std::string> stale) {
    std::lock_guard lock(guard_);
    if (!folders_.empty()) folders_.back().stale = std::move(stale);
}

bool PendingOutputs::folds_case(const std::string& folder) {
    std::lock_guard lock(guard_);
    if (discarded_) throw stopped();
    std::string probe = (fs::path(folder) / ".ozone_sites-case-XXXXXX").string();
    const FileDescriptor fd(sys::mkostemp(probe.data(), O_CLOEXEC));
    if (!fd.is_open()) return false;
    std::string swapped = probe;
    for (std::size_t i = swapped.size() - fs::path(probe).filename().string().size(); i < swapped.size(); ++i) {
        const char c = swapped[i];
        swapped[i] = c == lower(c) ? upper(c) : lower(c);
    }
    const bool folds = status_at(swapped).has_value();
    sys::unlink(probe.c_str());
    return folds;
}

void PendingOutputs::commit() {
    std::lock_guard lock(guard_);
    if (discarded_) throw stopped();
    std::vector<Move> moves;
    std::vector<std::string> folders;
    for (const Folder& folder : folders_) {
        folders.push_back(folder.final_path);
        for (std::size_t i = 0; i < folder.names.size(); ++i) {
            const std::string final_path = followed_path(folder.final_path + "/" + folder.names[i]);
            moves.push_back({folder.temporary_path + "/" + folder.names[i], final_path, backup_in(folder, i), false, true});
        }
        for (std::size_t i = 0; i < folder.stale.size(); ++i) {
            moves.push_back({"", folder.final_path + "/" + folder.stale[i], stale_backup_in(folder, i), false, true, false, true});
        }
    }
    for (const File& file : files_) {
        if (file.target.streamed) continue;
        folders.push_back(fs::path(file.final_path).has_parent_path() ? fs::path(file.final_path).parent_path().string() : ".");
        moves.push_back({file.temporary_path, file.final_path, backup_of(file.temporary_path), false, false});
    }
    // Every file's data is on the disk before any takes its final name, so that a
    // power cut never leaves an empty or torn output under it; the files written here
    // are closed now, and a close that fails is a failed write.
    for (File& file : files_) {
        if (file.target.streamed) continue;
        if (sys::fsync(file.written.get()) != 0) throw file_failure(file.target.shown_name, "write", errno);
        if (const int error = file.written.close(); error != 0) throw file_failure(file.target.shown_name, "write", error);
    }
    const FolderLocks locks(folders);
    commit_tried_ = true;
    std::vector<Move> done;
    // Undoes what is done, and fails with `failure`, saying what the undo could not do.
    const auto fail = [&](RunFailure failure) {
        const std::vector<std::string> kept_new = undo(done);
        throw kept_new.empty() ? failure : undo_failed(std::move(failure), kept_new);
    };
    for (Move& move : moves) {
        FileDescriptor earlier_locked;
        if (const std::optional<struct stat> earlier = status_at(move.final_path); earlier && S_ISREG(earlier->st_mode)) {
            if (!move.removal) sys::chmod(move.temporary.c_str(), earlier->st_mode & 07777);
            // A file another program holds locked (the series program writing it, say)
            // is not replaced under it. The file outputs are locked since their
            // reservation.
            if (move.lock_earlier) earlier_locked = FileDescriptor(sys::open(move.final_path.c_str(), O_WRONLY | O_CLOEXEC));
            try {
                if (earlier_locked.is_open()) lock_for_writing(earlier_locked.get(), move.final_path);
            } catch (RunFailure& failure) {
                fail(std::move(failure));
            }
        }
        // The earlier output stays reachable under the backup name until every rename
        // has succeeded.
        move.had_earlier = exists_as_entry(move.final_path);
        if (move.removal) {
            // The name goes: the earlier file is renamed to its backup, never linked.
            if (move.had_earlier && sys::rename(move.final_path.c_str(), move.backup.c_str()) != 0)
                fail(file_failure(move.final_path, "remove", errno));
            done.push_back(move);
            continue;
        }
        if (move.had_earlier) {
            move.linked = sys::link(move.final_path.c_str(), move.backup.c_str()) == 0;
            if (!move.linked && sys::rename(move.final_path.c_str(), move.backup.c_str()) != 0) fail(file_failure(move.final_path, "write", errno));
        }
        if (sys::rename(move.temporary.c_str(), move.final_path.c_str()) != 0) {
            const RunFailure failure = file_failure(move.final_path, "write", errno);
            // A linked backup is a second name of the earlier output, which still
            // stands: renaming one onto the other would do nothing.
            if (move.linked) {
                sys::unlink(move.backup.c_str());
            } else if (move.had_earlier && sys::rename(move.backup.c_str(), move.final_path.c_str()) != 0) {
                done.push_back(move);  // its name holds nothing of this run; its earlier content is the backup
            }
            fail(failure);
        }
        done.push_back(move);
    }
    if (const int error = locks.sync(); error != 0) fail(file_failure(folders.front(), "write into the folder", error));
    std::vector<std::string> backups;
    for (const Move& move : done) {
        if (move.had_earlier) backups.push_back(move.backup);
    }
    // Each removal frees an earlier file's blocks and, on a disk mounted to discard
    // them, waits for the device: several at once.
    remove_files(backups);
    for (const Folder& folder : folders_) sys::rmdir(folder.temporary_path.c_str());
    committed_ = true;
}

std::vector<std::string> PendingOutputs::undo(const std::vector<Move>& done) {
    std::vector<std::string> kept_new;
    for (auto move = done.rbegin(); move != done.rend(); ++move) {
        if (move->had_earlier) {
            if (sys::rename(move->backup.c_str(), move->final_path.c_str()) != 0) {
                kept_new.push_back(move->final_path + " (its earlier content is " + move->backup + ")");
                kept_backups_.insert(move->backup);
            }
        } else if (!move->removal && sys::unlink(move->final_path.c_str()) != 0 && errno != ENOENT) {
            kept_new.push_back(move->final_path);
        }
    }
    return kept_new;
}

bool PendingOutputs::discard() noexcept {
    std::lock_guard lock(guard_);
    if (discarded_.exchange(true) || committed_) return committed_;
    for (const File& file : files_) {
        if (file.target.streamed) continue;
        sys::unlink(file.temporary_path.c_str());
        if (commit_tried_ && !kept_backups_.contains(backup_of(file.temporary_path))) {
            sys::unlink(backup_of(file.temporary_path).c_str());
        }
    }
    // The temporary folder holds only the sites' files, with no descriptor open.
    for (const Folder& folder : folders_) {
        std::vector<std::string> written;
        for (const std::string& name : folder.names) written.push_back(folder.temporary_path + "/" + name);
        remove_files(written);
        for (std::size_t i = 0; i < folder.names.size(); ++i) {
            if (commit_tried_ && !kept_backups_.contains(backup_in(folder, i))) sys::unlink(backup_in(folder, i).c_str());
        }
        for (std::size_t i = 0; i < folder.stale.size(); ++i) {
            if (commit_tried_ && !kept_backups_.contains(stale_backup_in(folder, i))) sys::unlink(stale_backup_in(folder, i).c_str());
        }
        sys::rmdir(folder.temporary_path.c_str());
        if (folder.created) sys::rmdir(folder.final_path.c_str());
    }
    return false;
}

}  // namespace ozone
