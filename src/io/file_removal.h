// SPDX-License-Identifier: Apache-2.0
// Removing many files at once, as a run that stops removes what it wrote.
#pragma once

#include <string>
#include <vector>

namespace ozone {

// Removes every file in `paths`, ignoring those already gone. Removing written
// files waits mostly on the file system, not the processor, so a few threads remove
// them together; where no thread can be started the caller removes them alone.
// Needs no descriptor.
void remove_files(const std::vector<std::string>& paths) noexcept;

}  // namespace ozone
