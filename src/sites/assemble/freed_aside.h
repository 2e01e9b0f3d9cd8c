// SPDX-License-Identifier: Apache-2.0
// A value freed on a thread of its own while the caller goes on.
#pragma once

#include <system_error>
#include <thread>
#include <utility>

#include "io/system.h"

namespace ozone {

// Destroys a value on a thread of its own, joined when the holder goes; at once
// where no thread starts.
template <typename Value>
class FreedAside {
public:
    explicit FreedAside(Value&& value) {
        try {
            thread_ = sys::start_thread([held = std::move(value)]() mutable { Value gone = std::move(held); });
        } catch (const std::system_error&) {
            // The value went with the thread that could not start.
        }
    }
    ~FreedAside() {
        if (thread_.joinable()) thread_.join();
    }
    FreedAside(const FreedAside&) = delete;
    FreedAside& operator=(const FreedAside&) = delete;

private:
    std::thread thread_;
};

}  // namespace ozone
