// SPDX-License-Identifier: Apache-2.0
// The ground data's zlib streams, read back by zlib itself, and the checksum that
// ends every stream against zlib's.
#include "deflate/run_deflate.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "deflate/adler32.h"

namespace ozone {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes repeated(std::size_t count, unsigned char value) { return Bytes(count, value); }

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes random_bytes(std::size_t count, unsigned seed, int distinct = 256) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, distinct - 1);
    Bytes bytes(count);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(byte(generator));
    return bytes;
}

// A ground chunk's planes, 64 stations a row: mostly the fill value's bytes, here
// and there a value's; with `same_stations`, every tenth station measures on most
// days, as ground stations do, else the values fall anywhere.
Bytes sparse_planes(std::size_t count, unsigned seed, bool same_stations) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> percent(0, 99);
    Bytes bytes = joined({repeated(count, 0x00), repeated(count, 0x00), repeated(count, 0xf0), repeated(count, 0x7c)});
    for (std::size_t i = 0; i < count; ++i) {
        if (same_stations ? i % 64 % 10 != 3 || percent(generator) >= 70 : percent(generator) >= 7) continue;
        bytes[count + i] = percent(generator) < 20 ? 0x80 : 0x00;
        bytes[2 * count + i] = static_cast<unsigned char>(0x80 + percent(generator));
        bytes[3 * count + i] = 0x43;
    }
    return bytes;
}

// Bytes 0, 1, 2, ... as often as the Fibonacci numbers 1, 2, 3, 5, 8, ..., no byte
// next to its like, so that every byte stands alone: with the end of the block,
// Huffman's code for them is as deep as the alphabet is long.
Bytes fibonacci_counts(int symbols) {
    Bytes sorted;
    for (std::size_t k = 0, count = 1, next = 2; k < static_cast<std::size_t>(symbols); ++k, count = std::exchange(next, count + next)) {
        sorted.insert(sorted.begin(), count, static_cast<unsigned char>(k));
    }
    // The most frequent byte, under half of them, on every other place from the first.
    Bytes bytes(sorted.size());
    std::size_t at = 0;
    for (const unsigned char byte : sorted) {
        bytes[at] = byte;
        at += 2;
        if (at >= bytes.size()) at = 1;
    }
    return bytes;
}

Bytes inflated(const Bytes& stream, std::size_t size, int& status) {
    Bytes back(size + 1);
    uLongf length = back.size();
    status = uncompress(back.data(), &length, stream.data(), stream.size());
    back.resize(length);
    return back;
}

TEST(RunDeflate, ZlibReadsBackEveryByte) {
    const Bytes row = random_bytes(40, 7);
    struct Case {
        Bytes bytes;
        std::size_t row;
        const char* what;
    };
    const Case cases[] = {
        {{}, 0, "nothing"},
        {{7}, 0, "one byte"},
        {{7, 7, 7}, 0, "a byte and two repeats: too short for a run"},
        {repeated(4, 9), 0, "a byte and the shortest run"},
        {repeated(259, 0), 0, "a byte and the longest run"},
        {repeated(260, 0), 0, "the longest run and one repeat more"},
        {repeated(262, 0), 0, "the longest run and the shortest"},
        {repeated(100000, 0xff), 64, "runs only, over many words of marks, as long by row as by byte"},
        {joined({repeated(63, 1), repeated(5, 2), repeated(64, 3), {4}}), 0, "runs across the 64-byte words of marks"},
        {random_bytes(70000, 1), 64, "no runs: every byte its own, codes of every length"},
        {random_bytes(5000, 2, 2), 0, "two values: runs of every short length"},
        {sparse_planes(16384, 3, true), 0, "a ground chunk of floats, by runs only"},
        {sparse_planes(16384, 3, true), 64, "a ground chunk of floats, its rows of 64 stations"},
        {sparse_planes(16384, 3, false), 64, "values anywhere: rows rarely repeat"},
        {joined({row, row, row, row, row, row, row, row}), 40, "rows that repeat: the longest match is by row"},
        {joined({row, row, {1, 2}, row}), 40, "a row that repeats after a break"},
        {joined({row, row}), 3, "a short row"},
        {joined({row, row}), 100, "a row too long to look at"},
        {joined({repeated(1, 5), random_bytes(1 << 16, 4, 3)}), 2, "a skewed alphabet"},
        {fibonacci_counts(18), 0, "counts that make codes longer than 15 bits: they are cut"},
    };
    RunDeflater deflater;
    for (const Case& c : cases) {
        const std::span<const unsigned char> stream = deflater.deflate(c.bytes, {.count = 1, .stored = 0, .row = c.row});
        int status = Z_OK;
        const Bytes back = inflated(Bytes(stream.begin(), stream.end()), c.bytes.size(), status);
        EXPECT_EQ(status, Z_OK) << c.what;
        EXPECT_EQ(back, c.bytes) << c.what;
        // Runs of the fill value take few bits: far fewer bytes than were given.
        if (c.bytes.size() >= 100000) {
            EXPECT_LT(stream.size(), c.bytes.size() / 100) << c.what;
        }
    }
}

// Planes stored as they are, among coded ones, in any order; a stored plane longer
// than a stored block holds.
TEST(RunDeflate, StoredPlanesAmongCodedOnes) {
    const Bytes noise = random_bytes(1 << 18, 8);
    struct Case {
        Bytes bytes;
        DeflatePlanes planes;
        const char* what;
    };
    const Case cases[] = {
        {sparse_planes(16384, 9, true), {.count = 4, .stored = 0b0011, .row = 0}, "floats: the low bytes stored"},
        {sparse_planes(16384, 9, true), {.count = 4, .stored = 0b1100, .row = 64}, "the high bytes stored, after coded ones"},
        {sparse_planes(16384, 9, true), {.count = 4, .stored = 0b0101, .row = 0}, "stored and coded planes in turn"},
        {noise, {.count = 2, .stored = 0b01, .row = 0}, "a stored plane of 128 KiB: two stored blocks"},
        {noise, {.count = 1, .stored = 0b1, .row = 0}, "everything stored"},
        {Bytes(noise.begin(), noise.begin() + 1001), {.count = 4, .stored = 0b0010, .row = 0}, "bytes that do not divide among the planes"},
        {{}, {.count = 2, .stored = 0b01, .row = 0}, "nothing, a stored plane"},
    };
    RunDeflater deflater;
    for (const Case& c : cases) {
        const std::span<const unsigned char> stream = deflater.deflate(c.bytes, c.planes);
        int status = Z_OK;
        EXPECT_EQ(inflated(Bytes(stream.begin(), stream.end()), c.bytes.size(), status), c.bytes) << c.what;
        EXPECT_EQ(status, Z_OK) << c.what;
    }
}

// zlib's run-length strategy over `bytes`, as `planes` of which those in `stored`
// go in as stored blocks: how the estimates' chunks were made before.
std::size_t zlib_size(const Bytes& bytes, std::size_t planes, unsigned stored) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
    Bytes out(deflateBound(&stream, bytes.size()) + 1024);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const std::size_t plane_size = bytes.size() / planes;
    for (std::size_t p = 0; p < planes; ++p) {
        const bool as_is = (stored >> p) & 1u;
        EXPECT_EQ(deflateParams(&stream, as_is ? 0 : 1, as_is ? Z_DEFAULT_STRATEGY : Z_RLE), Z_OK);
        stream.next_in = const_cast<unsigned char*>(bytes.data() + p * plane_size);
        stream.avail_in = static_cast<uInt>(plane_size);
        deflate(&stream, p + 1 == planes ? Z_FINISH : Z_NO_FLUSH);
    }
    const std::size_t size = stream.total_out;
    deflateEnd(&stream);
    return size;
}

// The shuffled planes of a chunk of estimates: 64 stations, 256 days of floats
// near 300 DU with a seasonal cycle and noise.
Bytes estimate_planes(unsigned seed) {
    std::mt19937 generator(seed);
    std::normal_distribution<float> noise(0.0f, 15.0f);
    constexpr std::size_t count = 64 * 256;
    Bytes planes(4 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const float value = 320.0f + 40.0f * std::sin(static_cast<float>(i / 64) / 58.0f) + noise(generator);
        unsigned char bytes[4];
        std::memcpy(bytes, &value, 4);
        for (std::size_t b = 0; b < 4; ++b) planes[b * count + i] = bytes[b];
    }
    return planes;
}

// Codes are made for each chunk's bytes: a ground chunk compresses about as well
// as zlib compresses it with runs alone; with rows, better where the same stations
// measure day after day, and no worse where the values fall anywhere. The
// estimates' chunks, their low bytes stored, are about as small as zlib made them.
TEST(RunDeflate, AsSmallAsZlibsOwnRuns) {
    RunDeflater deflater;
    for (const bool same_stations : {true, false}) {
        const Bytes bytes = sparse_planes(16384, 5, same_stations);
        const auto by_rows = static_cast<double>(deflater.deflate(bytes, {.count = 1, .stored = 0, .row = 64}).size());
        const auto by_runs = static_cast<double>(deflater.deflate(bytes).size());
        EXPECT_LT(by_runs, 1.05 * static_cast<double>(zlib_size(bytes, 1, 0))) << same_stations;
        EXPECT_LT(by_rows, (same_stations ? 0.95 : 1.01) * by_runs) << same_stations;
    }
    const Bytes estimates = estimate_planes(10);
    const auto ours = static_cast<double>(deflater.deflate(estimates, {.count = 4, .stored = 0b0011, .row = 0}).size());
    EXPECT_LT(ours, 1.01 * static_cast<double>(zlib_size(estimates, 4, 0b0011)));
    EXPECT_LT(ours, 0.8 * static_cast<double>(estimates.size())) << "the high bytes compress";
}

TEST(Adler32, ZlibsChecksum) {
    const Bytes noise = random_bytes(1 << 20, 6);
    // Sizes around the blocks of 16 and of 32 bytes and the rounds of 16 KB; all 255s
    // give the largest sums.
    for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 48u, 63u, 5552u, 16383u, 16384u, 16385u, 16400u, 65536u, 1u << 20}) {
        for (const Bytes& bytes : {Bytes(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(size)), repeated(size, 0xff)}) {
            EXPECT_EQ(adler32(bytes), ::adler32(1, bytes.data(), static_cast<uInt>(bytes.size()))) << size << " bytes";
        }
    }
}

}  // namespace
}  // namespace ozone
