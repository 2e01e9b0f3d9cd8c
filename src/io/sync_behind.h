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

#include "io/text_file.h"

namespace ozone {

class SyncBehind {
public:
    // At most `waiting` files wait for their sync: a caller handing over one more
    // waits, so that a slow disk holds the run back instead of filling memory and
    // descriptors. Throws std::system_error when the thread cannot start.
    explicit SyncBehind(std::size_t waiting);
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

    const std::size_t waiting_limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<OutputFile>> waiting_;
    bool syncing_ = false;  // a file taken from the queue is being synced
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace ozone
