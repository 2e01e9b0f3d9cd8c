// SPDX-License-Identifier: Apache-2.0
// The Adler-32 checksum that ends a zlib stream, computed many bytes at a time.
#pragma once

#include <cstdint>
#include <span>

#include "simd/variants.h"

namespace ozone {

// The checksum of `bytes`, as zlib's adler32(1, bytes) gives it, by the widest
// variant the run may use.
std::uint32_t adler32(std::span<const unsigned char> bytes);

// Every variant this run may use, narrowest first, for the tests.
using Adler32Variant = Variant<std::uint32_t (*)(std::span<const unsigned char>)>;
std::span<const Adler32Variant> adler32_variants();

}  // namespace ozone
