// Blocking and restoring the termination signals of the calling thread.
#include "text/signal_block.h"

#include <pthread.h>

#include <initializer_list>

namespace ozone {

TerminationSignalsHeld::TerminationSignalsHeld(bool wanted) : held_(wanted) {
    if (!held_) return;
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&signals, signal);
    pthread_sigmask(SIG_BLOCK, &signals, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
    if (held_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace ozone
