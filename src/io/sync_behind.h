// SPDX-License-Identifier: Apache-2.0
// Making written files durable on a thread of their own, while the run goes on to
// the next: a file's sync waits for the disk, not for the processor.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/text_file.h"

namespace ozone {

class SyncBehind {
public:
    // At most `waiting` files wait for their sync: a caller handing over one more
    // waits, so that a slow disk holds the run back instead of filling memory and
    // descriptors. `threads` sync at once: a disk takes several syncs together in
    // about the time of one. Throws std::system_error when a thread cannot start.
    explicit SyncBehind(std::size_t waiting, std::size_t threads = 1);
    // Closes what still waits, unsynced: a run that ends without finish() is failing.
    ~SyncBehind();
    SyncBehind(const SyncBehind&) = delete;
    SyncBehind& operator=(const SyncBehind&) = delete;

    // Hands over a file whose lines are all written; from any thread. Throws the
    // failure of a file handed over earlier, if one failed.
    void add(std::unique_ptr<OutputFile> file);
    // Returns once every file handed over is durable and closed; throws the first
    // failure (RunFailure, naming its file).
    void finish();

private:
    void sync_in_turn();
    // Ends the threads: what still waits is closed unsynced.
    void stop();

    const std::size_t waiting_limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<OutputFile>> waiting_;
    std::size_t syncing_ = 0;  // files taken from the queue and being synced
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

}  // namespace ozone
