// SPDX-License-Identifier: Apache-2.0
// Waiting for termination signals on a thread of their own.
#include "io/termination_watch.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "io/signal_block.h"
#include "io/standard_streams.h"
#include "io/system.h"
#include "text/failure.h"

namespace ozone {
namespace {

std::atomic<bool> terminating = false;

// Tells the watcher to stop; a real-time signal nobody else sends to this thread.
int stop_signal() { return SIGRTMIN; }

sigset_t watched_signals() {
    sigset_t set = terminating_signal_set();
    sigaddset(&set, stop_signal());
    return set;
}

}  // namespace

void pause_if_terminating() {
    if (!terminating.load(std::memory_order_relaxed)) return;
    for (;;) sys::pause();
}

TerminationWatch::TerminationWatch(std::function<std::string()> clean_up) : clean_up_(std::move(clean_up)) {
    const sigset_t set = watched_signals();
    sys::mask_signals(SIG_BLOCK, set);
    watcher_ = sys::start_thread([this] { watch(); });
}

TerminationWatch::~TerminationWatch() {
    sys::send_signal(watcher_, stop_signal());
    watcher_.join();
}

void TerminationWatch::watch() {
    const int signal = sys::wait_for_signal(watched_signals());
    if (signal == stop_signal()) return;
    terminating = true;
    const std::string outcome = clean_up_();
    report(diagnostic_line("stopped by signal " + std::to_string(signal) + " (" + strsignal(signal) + "); " + outcome));
    // End as the signal itself would: with its default action.
    sys::end_by_signal(signal);
}

}  // namespace ozone
