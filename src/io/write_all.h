// SPDX-License-Identifier: Apache-2.0
// Writing every byte to a descriptor, whatever the system takes at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace ozone {

// 0 when every byte was written, else the error number (ENOSPC when the system took
// nothing and gave no reason). `written`, when given, receives the count of bytes the
// system took, also on a failure.
int write_all(int fd, std::string_view bytes, std::size_t* written = nullptr);

}  // namespace ozone
