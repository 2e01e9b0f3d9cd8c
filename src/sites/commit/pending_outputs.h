// SPDX-License-Identifier: Apache-2.0
// Outputs written under temporary names beside their final ones, put in place all
// together when the run has succeeded, and removed when it fails or is stopped.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "io/file_descriptor.h"
#include "text/failure.h"

namespace ozone {

// Where a file output is written until the commit.
struct PendingFile {
    int fd;                  // open for writing
    std::string shown_name;  // the output as the user named it
    bool streamed;           // a FIFO, a device or standard output: written straight through
};

class PendingOutputs {
public:
    PendingOutputs();
    ~PendingOutputs();
    PendingOutputs(const PendingOutputs&) = delete;
    PendingOutputs& operator=(const PendingOutputs&) = delete;

    // A file output at `path` ("-": standard output). A regular file, or none yet,
    // gets a temporary file beside the file a link at `path` names; a replaced file's
    // permission bits carry over, and it is locked (flock and a record lock) for the
    // whole run. A FIFO or a device is written straight through.
    // Throws RunFailure when a directory stands there (status 8) or the folder cannot
    // take the temporary file (12).
    const PendingFile& add_file(const std::string& path);

    // A folder output: `folder` (created when missing) and a temporary folder in it,
    // whose path is returned. Each of `names` is created there at once, exclusively,
    // so that names the file system cannot keep apart (letter case, say) show before
    // any work: same_name(i, j) gives the failure for names[j] standing where
    // names[i] already does. Throws RunFailure for a folder that cannot be created or
    // written, or a directory under one of the names (status 8).
    std::string add_folder(const std::string& folder, const std::vector<std::string>& names,
                           const std::function<RunFailure(std::size_t, std::size_t)>& same_name);
    // The files `stale` of the folder last added (the run's own earlier outputs that
    // this run does not write again) go in the same commit: all or none with the
    // outputs, put back as they were on any failure.
    void remove_with_folder(std::vector<std::string> stale);

    // Whether `folder` folds letter case (FAT, exFAT, a case-folding ext4), so that
    // names differing only in case name one file: a probe file is created there and
    // looked up under its name with every letter's case swapped, then removed, under
    // the lock that discard() takes, so that no signal leaves it behind. False for a
    // folder that cannot take the probe: no output can be written there either.
    bool folds_case(const std::string& folder);

    // Renames every output into place, all or none: on a failure every earlier output
    // is put back as it was and RunFailure is thrown. A termination signal that
    // arrives meanwhile takes effect when the commit has ended.
    void commit();

    // Removes every temporary file and folder (and a folder the run created); safe
    // from any thread, and nothing is created afterwards. Returns whether the outputs
    // were committed before, so that a message can say what became of them.
    bool discard() noexcept;

    struct Folder {
        std::string final_path;
        std::string temporary_path;
        bool created;  // the run made the final folder
        std::vector<std::string> names;
        std::vector<std::string> stale;  // earlier outputs removed by the commit
    };

private:
    struct File {
        std::string final_path;  // links followed
        std::string temporary_path;
        FileDescriptor written;  // nothing for standard output
        PendingFile target;
    };
    // One rename of the commit and what undoes it.
    struct Move {
        std::string temporary;
        std::string final_path;
        std::string backup;  // the earlier output, kept until every rename has succeeded
        bool had_earlier;
        bool lock_earlier;    // a folder's entry, which the run does not hold locked yet
        bool linked = false;  // the backup is a hard link, not the earlier output renamed
        // No new file takes the name: the earlier output goes (to the backup) alone.
        bool removal = false;
    };

    // Puts back the earlier outputs of `done`, last first; returns the outputs it
    // could not put back, which hold this run's result.
    std::vector<std::string> undo(const std::vector<Move>& done);

    std::mutex guard_;  // held briefly: while outputs are added, committed or discarded
    std::atomic<bool> discarded_ = false;
    bool committed_ = false;
    bool commit_tried_ = false;           // backups may stand in the temporary folders
    std::set<std::string> kept_backups_;  // the only copies of earlier outputs the undo could not put back
    std::vector<Folder> folders_;
    std::deque<File> files_;             // a deque: the PendingFile handed out stays where it is
    std::vector<FileDescriptor> locks_;  // earlier outputs, locked while the run lasts
    mode_t new_file_mode_;
};

}  // namespace ozone
