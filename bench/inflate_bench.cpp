// SPDX-License-Identifier: Apache-2.0
// zlib against libdeflate inflating the deflated chunks of daily gridded products,
// in the same run: every chunk of one field of each file, read raw, inflated by
// each, checked equal. Prints each inflater's speed (MB/s of field) and the time a
// year of such files takes on one core, for the budget of reading products.
// Usage: inflate_bench FIELD ROUNDS FILE...
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <hdf5.h>
#include <string>
#include <vector>

namespace {

struct Chunk {
    std::vector<unsigned char> deflated;  // the zlib stream as stored
    std::size_t size;                     // its bytes inflated
};

// The raw chunks of `field` in `path`; none when the file has no such deflated field.
std::vector<Chunk> read_chunks(const char* path, const char* field) {
    std::vector<Chunk> chunks;
    const hid_t file = H5Fopen(path, H5F_ACC_RDONLY, H5P_DEFAULT);
    if (file < 0) return chunks;
    const hid_t dataset = H5Dopen2(file, field, H5P_DEFAULT);
    if (dataset >= 0) {
        const hid_t space = H5Dget_space(dataset);
        const hid_t plist = H5Dget_create_plist(dataset);
        hsize_t dims[2] = {0, 0};
        hsize_t chunk[2] = {0, 0};
        if (H5Sget_simple_extent_ndims(space) == 2 && H5Pget_chunk(plist, 2, chunk) == 2) {
            H5Sget_simple_extent_dims(space, dims, nullptr);
            const std::size_t element = H5Tget_size(H5Dget_type(dataset));
            for (hsize_t row = 0; row < dims[0]; row += chunk[0]) {
                for (hsize_t col = 0; col < dims[1]; col += chunk[1]) {
                    hsize_t offset[2] = {row, col};
                    hsize_t stored = 0;
                    H5Dget_chunk_storage_size(dataset, offset, &stored);
                    Chunk c{std::vector<unsigned char>(stored), static_cast<std::size_t>(chunk[0] * chunk[1]) * element};
                    std::uint32_t mask = 0;
                    if (H5Dread_chunk(dataset, H5P_DEFAULT, offset, &mask, c.deflated.data()) >= 0) chunks.push_back(std::move(c));
                }
            }
        }
        H5Pclose(plist);
        H5Sclose(space);
        H5Dclose(dataset);
    }
    H5Fclose(file);
    return chunks;
}

bool zlib_inflate(const Chunk& chunk, unsigned char* out) {
    uLongf size = chunk.size;
    return uncompress(out, &size, chunk.deflated.data(), chunk.deflated.size()) == Z_OK && size == chunk.size;
}

bool libdeflate_inflate(libdeflate_decompressor* decompressor, const Chunk& chunk, unsigned char* out) {
    std::size_t size = 0;
    return libdeflate_zlib_decompress(decompressor, chunk.deflated.data(), chunk.deflated.size(), out, chunk.size, &size) == LIBDEFLATE_SUCCESS &&
           size == chunk.size;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: inflate_bench FIELD ROUNDS FILE...\n");
        return 2;
    }
    const char* field = argv[1];
    const int rounds = std::max(1, std::atoi(argv[2]));
    std::vector<Chunk> chunks;
    for (int i = 3; i < argc; ++i) {
        for (Chunk& chunk : read_chunks(argv[i], field)) chunks.push_back(std::move(chunk));
    }
    if (chunks.empty()) {
        std::fprintf(stderr, "inflate_bench: no deflated chunk of %s in the files\n", field);
        return 1;
    }
    std::size_t inflated = 0;
    std::size_t stored = 0;
    for (const Chunk& chunk : chunks) {
        inflated += chunk.size;
        stored += chunk.deflated.size();
    }
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    std::vector<unsigned char> a(inflated);
    std::vector<unsigned char> b(inflated);
    const auto timed = [&](const std::function<bool(const Chunk&, unsigned char*)>& inflate, std::vector<unsigned char>& out) {
        double best = 1e30;
        for (int round = 0; round < rounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            std::size_t at = 0;
            for (const Chunk& chunk : chunks) {
                if (!inflate(chunk, out.data() + at)) {
                    std::fprintf(stderr, "inflate_bench: a chunk did not inflate\n");
                    std::exit(1);
                }
                at += chunk.size;
            }
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    const double zlib_seconds = timed(zlib_inflate, a);
    const double libdeflate_seconds = timed([&](const Chunk& c, unsigned char* out) { return libdeflate_inflate(decompressor, c, out); }, b);
    libdeflate_free_decompressor(decompressor);
    if (a != b) {
        std::fprintf(stderr, "inflate_bench: the two inflaters disagree\n");
        return 1;
    }
    const double files = argc - 3;
    const double megabytes = static_cast<double>(inflated) / 1e6;
    std::printf("%zu chunks of %.0f files: %.1f MB inflated from %.1f MB, fastest of %d\n", chunks.size(), files, megabytes,
                static_cast<double>(stored) / 1e6, rounds);
    for (const auto& [name, seconds] : {std::pair{"zlib", zlib_seconds}, std::pair{"libdeflate", libdeflate_seconds}}) {
        std::printf("%-10s %7.0f MB/s  %.3f s, a year of such files on one core: %.2f s\n", name, megabytes / seconds, seconds,
                    seconds / files * 365.0);
    }
    return 0;
}
