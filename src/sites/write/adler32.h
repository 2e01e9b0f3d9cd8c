// SPDX-License-Identifier: Apache-2.0
// The Adler-32 checksum that ends a zlib stream, computed many bytes at a time.
#pragma once

#include <cstdint>
#include <span>

namespace ozone {

// The checksum of `bytes`, as zlib's adler32(1, bytes) gives it.
std::uint32_t adler32(std::span<const unsigned char> bytes);

}  // namespace ozone
