// SPDX-License-Identifier: Apache-2.0
// Termination signals held back while a file is being changed, so that a run they
// end leaves every output at a line boundary.
#pragma once

#include <signal.h>

#include <array>

namespace ozone {

// The signals that end a run and that the programs hold back or catch.
inline constexpr std::array<int, 4> terminating_signals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A set of the terminating signals.
sigset_t terminating_signal_set();

class TerminationSignalsHeld {
public:
    // Holds back SIGINT, SIGTERM, SIGHUP and SIGQUIT when `wanted`; one that arrives
    // meanwhile takes effect, with its default action, once they are released.
    explicit TerminationSignalsHeld(bool wanted);
    ~TerminationSignalsHeld();
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

private:
    bool held_;
    sigset_t previous_{};
};

}  // namespace ozone
