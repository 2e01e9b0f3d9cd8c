// SPDX-License-Identifier: Apache-2.0
// Writes at chosen offsets, gathered: what reaches the file, and when failures show.
#include "io/positioned_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace ozone {
namespace {

std::span<const unsigned char> bytes_of(const std::vector<unsigned char>& bytes) { return {bytes.data(), bytes.size()}; }

// Random writes, reads and cuts, mostly following one another as the library's
// are, against the file they describe.
TEST(PositionedFile, GatheredWritesReachTheFileInOrder) {
    std::mt19937 random(3);
    for (int round = 0; round < 10; ++round) {
        testing::TempDir dir;
        const std::string path = (dir / "out.nc").string();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        PositionedFile file(fd);
        std::vector<unsigned char> expected;
        std::size_t end = 0;  // where the last write ended
        for (int step = 0; step < 200; ++step) {
            const int kind = static_cast<int>(random() % 100);
            if (kind < 5) {
                // A read sees every write before it; beyond the end, zeros.
                const std::size_t offset = random() % (expected.size() + 100);
                std::vector<unsigned char> got(random() % 3000);
                ASSERT_EQ(file.read_at(offset, {got.data(), got.size()}), 0);
                for (std::size_t i = 0; i < got.size(); ++i) {
                    const std::size_t at = offset + i;
                    ASSERT_EQ(got[i], at < expected.size() ? expected[at] : 0) << "round " << round << " step " << step;
                }
                continue;
            }
            if (kind < 7) {
                const std::size_t length = random() % (expected.size() + 1);
                ASSERT_EQ(file.truncate(length), 0);
                expected.resize(length);
                continue;
            }
            // Mostly right after the last write; now and then back over earlier bytes,
            // past the end, or one larger than is gathered.
            const bool large = kind >= 97;
            const std::size_t offset = kind < 80 || large ? end : random() % (expected.size() + 5000);
            const std::size_t size = large ? (1 << 20) + random() % 5000 : random() % 4000;
            std::vector<unsigned char> bytes(size);
            for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random());
            ASSERT_EQ(file.write_at(offset, bytes_of(bytes)), 0);
            if (expected.size() < offset + size) expected.resize(offset + size, 0);
            std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset));
            end = offset + size;
        }
        ASSERT_EQ(file.flush(), 0);
        ::close(fd);
        const std::string written = dir.read("out.nc");
        ASSERT_EQ(written.size(), expected.size()) << "round " << round;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const unsigned char*>(written.data()))) << "round " << round;
    }
}

// A gathered write that the disk refuses fails no later than the flush, and the
// first failure is kept.
TEST(PositionedFile, AFailureShowsByTheFlush) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    PositionedFile file(fd);
    const std::vector<unsigned char> small(100, 1);
    EXPECT_EQ(file.write_at(0, bytes_of(small)), 0) << "gathered, not yet written";
    EXPECT_EQ(file.write_at(100, bytes_of(small)), 0);
    EXPECT_EQ(file.flush(), ENOSPC);
    EXPECT_EQ(file.failure(), ENOSPC);
    const std::vector<unsigned char> large(2 << 20, 1);
    EXPECT_EQ(file.write_at(0, bytes_of(large)), ENOSPC) << "too large to gather: written at once";
    EXPECT_EQ(file.flush(), 0) << "nothing left to write";
    ::close(fd);
}

}  // namespace
}  // namespace ozone
