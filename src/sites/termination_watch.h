// Catchable termination signals end the run as a failure: the pending outputs are
// removed, then the process ends as the signal would have ended it.
#pragma once

#include <pthread.h>

#include <thread>

#include "sites/pending_outputs.h"

namespace ozone {

class TerminationWatch {
public:
    // Blocks SIGINT, SIGTERM, SIGHUP and SIGQUIT in the calling thread, and so in every
    // thread started after it, and waits for them on a thread of its own. Build it
    // before any other thread.
    explicit TerminationWatch(PendingOutputs& outputs);
    // Stops watching; a signal that arrives later stays blocked until the process ends.
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

private:
    void watch();

    PendingOutputs& outputs_;
    std::thread watcher_;
};

}  // namespace ozone
