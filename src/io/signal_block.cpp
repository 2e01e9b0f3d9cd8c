// SPDX-License-Identifier: Apache-2.0
// Blocking and restoring the termination signals of the calling thread.
#include "io/signal_block.h"

#include "io/system.h"

namespace ozone {

sigset_t terminating_signal_set() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : terminating_signals) sigaddset(&signals, signal);
    return signals;
}

TerminationSignalsHeld::TerminationSignalsHeld(bool wanted) : held_(wanted) {
    if (!held_) return;
    const sigset_t signals = terminating_signal_set();
    sys::mask_signals(SIG_BLOCK, signals, &previous_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
    if (held_) sys::mask_signals(SIG_SETMASK, previous_);
}

}  // namespace ozone
