// SPDX-License-Identifier: Apache-2.0
// Work on items spread over threads, with the results handed back in item order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "io/system.h"
#include "io/termination_watch.h"

namespace ozone {

// Calls work(i, result) for every i in [0, count) on `jobs` threads, each thread with
// its own `work` from make_worker(), and deliver(i, result) on the calling thread in
// the order of i. At most a few results per thread wait for delivery; their storage
// is reused. The first exception, from any thread, stops all of them and is rethrown;
// a thread that cannot be started is such an exception, and every thread started is
// joined all the same.
template <typename Result, typename MakeWorker, typename Deliver>
void run_in_order(std::size_t count, unsigned jobs, MakeWorker make_worker, Deliver deliver);

// How many results wait at most: item i's result is in slot i % ordered_slot_count(jobs),
// free again once item i is delivered.
inline std::size_t ordered_slot_count(unsigned jobs) { return std::max<std::size_t>(4, 2 * static_cast<std::size_t>(jobs)); }

// The same for work that keeps its results itself, slot by slot: work(i) and
// deliver(i).
template <typename MakeWorker, typename Deliver>
void run_in_order_by_slot(std::size_t count, unsigned jobs, MakeWorker make_worker, Deliver deliver) {
    struct Unused {};
    run_in_order<Unused>(
        count, jobs, [&] { return [work = make_worker()](std::size_t item, Unused&) mutable { work(item); }; },
        [&](std::size_t item, Unused&) { deliver(item); });
}

template <typename Result, typename MakeWorker, typename Deliver>
void run_in_order(std::size_t count, unsigned jobs, MakeWorker make_worker, Deliver deliver) {
    const std::size_t window = ordered_slot_count(jobs);
    std::vector<Result> slots(window);
    std::vector<char> ready(window, 0);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;       // the next item a worker takes
    std::size_t delivered = 0;  // items handed to deliver
    bool stop = false;
    std::exception_ptr failure;

    auto fail = [&] {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        stop = true;
        changed.notify_all();
    };
    auto worker_main = [&] {
        try {
            auto work = make_worker();
            for (;;) {
                std::size_t item = 0;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || next >= count || next < delivered + window; });
                    if (stop || next >= count) return;
                    item = next++;
                }
                pause_if_terminating();
                work(item, slots[item % window]);
                {
                    std::lock_guard lock(mutex);
                    ready[item % window] = 1;
                }
                changed.notify_all();
            }
        } catch (...) {
            fail();
        }
    };

    std::vector<std::thread> workers;
    try {
        for (unsigned j = 0; j < std::max(1u, jobs); ++j) workers.push_back(sys::start_thread(worker_main));
        for (std::size_t item = 0; item < count; ++item) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || ready[item % window]; });
                if (stop) break;
            }
            pause_if_terminating();
            deliver(item, slots[item % window]);
            {
                std::lock_guard lock(mutex);
                ready[item % window] = 0;
                delivered = item + 1;
            }
            changed.notify_all();
        }
    } catch (...) {
        fail();
    }
    for (std::thread& worker : workers) worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace ozone
