// SPDX-License-Identifier: Apache-2.0
// Rewriting one terminal line in place.
#include "io/progress_line.h"

#include <unistd.h>

#include "io/system.h"
#include "io/write_all.h"

namespace ozone {
namespace {

void write_error(const std::string& text) { write_all(STDERR_FILENO, text); }

}  // namespace

ProgressLine::ProgressLine(bool wanted) : enabled_(wanted && sys::isatty(STDERR_FILENO)) {}

void ProgressLine::show(const std::string& text, bool now) {
    if (!enabled_) return;
    std::lock_guard lock(mutex_);
    if (closed_) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && shown_ && time - last_ < std::chrono::milliseconds(100)) return;
    last_ = time;
    shown_ = true;
    // Carriage return, the text, then erase whatever a longer earlier text left.
    write_error("\r" + text + "\x1b[K");
}

void ProgressLine::clear() {
    std::lock_guard lock(mutex_);
    if (!shown_) return;
    shown_ = false;
    write_error("\r\x1b[K");
}

void ProgressLine::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    if (!shown_) return;
    shown_ = false;
    write_error("\r\x1b[K");
}

}  // namespace ozone
