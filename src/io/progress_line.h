// SPDX-License-Identifier: Apache-2.0
// The progress line on standard error: one line rewritten in place, on a terminal only.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace ozone {

class ProgressLine {
public:
    // Shows nothing when `wanted` is false or standard error is not a terminal.
    explicit ProgressLine(bool wanted);

    // Rewrites the line, at most ten times a second unless `now` is set.
    void show(const std::string& text, bool now = false);
    // Clears the line, before a message or at the end.
    void clear();
    // Clears the line for good: a signal's message follows, and no later show() may
    // glue the line to it.
    void close();

private:
    std::mutex mutex_;  // the signal's thread clears the line while the run shows it
    bool enabled_;
    bool shown_ = false;
    bool closed_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace ozone
