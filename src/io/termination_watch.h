// SPDX-License-Identifier: Apache-2.0
// Catchable termination signals end the run as a failure: the run cleans up, then
// the process ends as the signal would have ended it.
#pragma once

#include <pthread.h>

#include <functional>
#include <string>
#include <thread>

namespace ozone {

// Once a termination signal has arrived, the run's other threads stop where they
// stand, so that the clean-up has the machine to itself: each calls this, at points
// where it holds nothing the clean-up needs, and sleeps there until the process ends.
void pause_if_terminating();

class TerminationWatch {
public:
    // Blocks the terminating signals in the calling thread, and so in every thread
    // started after it, and waits for them on a thread of its own. When one arrives,
    // `clean_up` runs there and returns what became of the outputs ("no output
    // written"), which ends the message. Build it before any other thread.
    explicit TerminationWatch(std::function<std::string()> clean_up);
    // Stops watching; a signal that arrives later stays blocked until the process ends.
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    void watch();

    std::function<std::string()> clean_up_;
    std::thread watcher_;
};

}  // namespace ozone
