// SPDX-License-Identifier: Apache-2.0
// Threads syncing the files handed over, each taking the next as it comes.
#include "io/sync_behind.h"

#include <algorithm>
#include <utility>

#include "io/system.h"

namespace ozone {

SyncBehind::SyncBehind(std::size_t waiting, std::size_t threads) : waiting_limit_(waiting) {
    try {
        for (std::size_t t = 0; t < std::max<std::size_t>(threads, 1); ++t) threads_.push_back(sys::start_thread([this] { sync_in_turn(); }));
    } catch (...) {
        stop();
        throw;
    }
}

SyncBehind::~SyncBehind() { stop(); }

void SyncBehind::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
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
    changed_.wait(lock, [&] { return failure_ || (waiting_.empty() && syncing_ == 0); });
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
        ++syncing_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            file->sync();
        } catch (...) {
            failure = std::current_exception();
        }
        file.reset();
        lock.lock();
        --syncing_;
        if (failure && !failure_) failure_ = failure;
        changed_.notify_all();
    }
}

}  // namespace ozone
