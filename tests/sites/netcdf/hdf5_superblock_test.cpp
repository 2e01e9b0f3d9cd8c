// SPDX-License-Identifier: Apache-2.0
// The metadata checksum against its author's published values, and a real
// superblock's checksum made whole again after its end-of-file address changed.
#include "sites/netcdf/hdf5_superblock.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace ozone {
namespace {

std::span<const unsigned char> bytes_of(std::string_view text) { return {reinterpret_cast<const unsigned char*>(text.data()), text.size()}; }

TEST(Hdf5Superblock, Lookup3AgainstItsPublishedValues) {
    EXPECT_EQ(lookup3_checksum(bytes_of("")), 0xdeadbeefu);
    EXPECT_EQ(lookup3_checksum(bytes_of("Four score and seven years ago")), 0x17770551u);
    EXPECT_EQ(lookup3_checksum(bytes_of("Four score and seven years ago"), 1), 0xcd628161u);
}

// A version 2 superblock as HDF5 wrote it (8-byte addresses, end of file at 6224),
// its checksum in the last four bytes.
const std::vector<unsigned char> written = {0x89, 0x48, 0x44, 0x46, 0x0d, 0x0a, 0x1a, 0x0a, 0x02, 0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x50, 0x18, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0xf1, 0xa6, 0x6f};

TEST(Hdf5Superblock, AStaleChecksumIsMadeWholeAndNothingElseChanges) {
    std::vector<unsigned char> image = written;
    EXPECT_FALSE(repair_superblock_checksum(image)) << "a whole superblock is left alone";
    EXPECT_EQ(image, written);

    // The end of file moved, as the library's image writes it, its checksum not.
    image[29] = 0x19;
    ASSERT_TRUE(repair_superblock_checksum(image));
    EXPECT_EQ(std::vector<unsigned char>(image.begin(), image.begin() + 44), [] {
        std::vector<unsigned char> moved(written.begin(), written.begin() + 44);
        moved[29] = 0x19;
        return moved;
    }());
    EXPECT_NE(std::vector<unsigned char>(image.begin() + 44, image.end()), std::vector<unsigned char>(written.begin() + 44, written.end()));
    image[29] = 0x18;
    ASSERT_TRUE(repair_superblock_checksum(image));
    EXPECT_EQ(image, written) << "the checksum the library itself wrote";

    // Images it does not touch: another version, no signature, too short.
    struct Case {
        const char* what;
        std::vector<unsigned char> image;
    };
    std::vector<unsigned char> version_0 = written;
    version_0[8] = 0;
    std::vector<unsigned char> unsigned_image = written;
    unsigned_image[1] = 'X';
    for (Case c : {Case{"version 0", version_0}, Case{"no signature", unsigned_image},
                   Case{"too short", std::vector<unsigned char>(written.begin(), written.begin() + 40)}}) {
        const std::vector<unsigned char> before = c.image;
        EXPECT_FALSE(repair_superblock_checksum(c.image)) << c.what;
        EXPECT_EQ(c.image, before) << c.what;
    }
}

}  // namespace
}  // namespace ozone
