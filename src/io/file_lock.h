// SPDX-License-Identifier: Apache-2.0
// Exclusive locks on an output file, in both styles other programs use.
#pragma once

#include <string_view>

namespace ozone {

// Takes an exclusive flock lock and an exclusive record lock over the whole file
// (an open-file-description lock, which conflicts with fcntl and lockf locks of
// other processes). Both stay until the descriptor is closed. Throws RunFailure
// (status 12) naming the file and the lock when another holder has one; a file
// system without locks is written without them.
void lock_for_writing(int fd, std::string_view file_name);

}  // namespace ozone
