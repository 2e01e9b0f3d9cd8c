// SPDX-License-Identifier: Apache-2.0
// Waiting for termination signals on a thread of their own.
#include "io/termination_watch.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "io/signal_block.h"
#include "io/write_all.h"
#include "text/failure.h"

namespace ozone {
namespace {

// Tells the watcher to stop; a real-time signal nobody else sends to this thread.
int stop_signal() { return SIGRTMIN; }

sigset_t watched_signals() {
    sigset_t set = terminating_signal_set();
    sigaddset(&set, stop_signal());
    return set;
}

}  // namespace

TerminationWatch::TerminationWatch(std::function<std::string()> clean_up) : clean_up_(std::move(clean_up)) {
    const sigset_t set = watched_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watcher_ = std::thread([this] { watch(); });
}

TerminationWatch::~TerminationWatch() {
    pthread_kill(watcher_.native_handle(), stop_signal());
    watcher_.join();
}

void TerminationWatch::watch() {
    const sigset_t set = watched_signals();
    int signal = 0;
    for (;;) {
        if (sigwait(&set, &signal) != 0) continue;
        if (signal == stop_signal()) return;
        break;
    }
    const std::string outcome = clean_up_();
    const std::string message = program_name() + ": stopped by signal " + std::to_string(signal) + " (" + strsignal(signal) + "); " + outcome + "\n";
    write_all(STDERR_FILENO, message);
    // End as the signal itself would: with its default action.
    ::signal(signal, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace ozone
