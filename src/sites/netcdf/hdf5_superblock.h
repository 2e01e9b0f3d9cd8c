// SPDX-License-Identifier: Apache-2.0
// The superblock of an HDF5 file image, made whole again where the library left it
// inconsistent.
#pragma once

#include <cstdint>
#include <span>

namespace ozone {

// Bob Jenkins' lookup3 hash ("hashlittle"), the checksum of HDF5's metadata.
std::uint32_t lookup3_checksum(std::span<const unsigned char> bytes, std::uint32_t initial = 0);

// HDF5 1.10's H5Fget_file_image writes the image's end-of-file address into a
// version 2 or 3 superblock without its checksum, and the library then refuses the
// image. Sets the checksum of such a superblock at the image's start; leaves any
// other image alone. Whether it changed the image.
bool repair_superblock_checksum(std::span<unsigned char> image);

}  // namespace ozone
