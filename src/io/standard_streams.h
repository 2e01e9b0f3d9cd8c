// SPDX-License-Identifier: Apache-2.0
// Standard streams that a program can rely on whatever its parent left open.
#pragma once

#include <string_view>

namespace ozone {

// Writes a diagnostic or a warning to standard error, whole: every message of the
// programs leaves through here or through the console.
void report(std::string_view message);

// A warning: reported at once, or while warnings are held, kept until they are
// released, so that a failure of the run is said first and its warnings after.
void report_warning(std::string_view message);
// From here on warnings are held.
void hold_warnings();
// Reports the warnings held, in order, and stops holding them.
void release_warnings();

// Reopens a closed standard input, output or error on /dev/null, so that the next
// file opened does not take its number. False when that fails.
bool open_closed_standard_streams();

// A closed reader of standard output or a file size limit must not kill the run: the
// write fails instead, and the run ends with its diagnostic.
void survive_failed_writes();

}  // namespace ozone
