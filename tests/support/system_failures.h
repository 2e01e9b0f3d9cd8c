// SPDX-License-Identifier: Apache-2.0
// Failures of system calls injected through the seam for one test's scope.
#pragma once

#include <vector>

#include "io/system.h"

namespace ozone::testing {

// One injected failure: the `nth` call of `call` fails with `error` (and every later
// one too with `every_later`).
struct InjectedFailure {
    sys::Call call;
    int nth;
    int error;
    bool every_later = false;
};

// Arms the failures while it lives; every call succeeds again after it.
class SystemFailures {
public:
    explicit SystemFailures(const std::vector<InjectedFailure>& failures) {
        for (const InjectedFailure& failure : failures) sys::fail_call(failure.call, failure.nth, failure.error, failure.every_later);
    }
    ~SystemFailures() { sys::clear_failures(); }
    SystemFailures(const SystemFailures&) = delete;
    SystemFailures& operator=(const SystemFailures&) = delete;
};

}  // namespace ozone::testing
