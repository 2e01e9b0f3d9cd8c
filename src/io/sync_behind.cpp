// SPDX-License-Identifier: Apache-2.0
// One thread syncing the files handed over, in the order they come.
#include "io/sync_behind.h"

#include <utility>

#include "io/system.h"

namespace ozone {

SyncBehind::SyncBehind(std::size_t waiting) : waiting_limit_(waiting) {
    thread_ = sys::start_thread([this] { sync_in_turn(); });
}

SyncBehind::~SyncBehind() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SyncBehind::add(std::unique_ptr<OutputFile> file) {
    // The writes start here, so that the sync only waits for them.
    file->start_writeback();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || waiting_.size() < waiting_limit_; });
    if (failure_) std::rethrow_exception(failure_);
    waiting_.push_back(std::move(file));
    changed_.notify_all();
}

void SyncBehind::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failure_ || (waiting_.empty() && !syncing_); });
    if (failure_) std::rethrow_exception(failure_);
}

void SyncBehind::sync_in_turn() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        std::unique_ptr<OutputFile> file = std::move(waiting_.front());
        waiting_.pop_front();
        // After a failure, or when the run stops, the rest is closed unsynced: nothing
        // of it will be committed.
        if (failure_ || stopping_) continue;
        syncing_ = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            file->sync();
        } catch (...) {
            failure = std::current_exception();
        }
        file.reset();
        lock.lock();
        syncing_ = false;
        if (failure) failure_ = failure;
        changed_.notify_all();
    }
}

}  // namespace ozone
