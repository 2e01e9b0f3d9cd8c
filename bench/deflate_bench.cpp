// SPDX-License-Identifier: Apache-2.0
// The encoder against zlib's Z_RLE and libdeflate's level 1 on the planes of a real
// run: every data chunk of a NetCDF file ozone_sites wrote, read raw, inflated back
// to its shuffled bytes and encoded again by each, in the same run. Prints each
// encoder's speed (MB/s of planes) and total size.
// Usage: deflate_bench FILE.nc [ROUNDS]
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <hdf5.h>
#include <iterator>
#include <string>
#include <vector>

#include "deflate/run_deflate.h"

namespace {

// One chunk's shuffled bytes, and how the file's encoder laid them out.
struct Planes {
    std::string variable;
    std::vector<unsigned char> bytes;
    ozone::DeflatePlanes layout;
};

// The stored planes as the chunk codec chooses them before its test of each plane:
// the low bytes of the estimates.
unsigned stored_planes(const std::string& variable) {
    if (variable == "o3_inter") return 0b0011u;
    if (variable == "o3_grid") return 0b01u;
    return 0;
}

std::vector<Planes> read_planes(const char* path) {
    std::vector<Planes> all;
    const hid_t file = H5Fopen(path, H5F_ACC_RDONLY, H5P_DEFAULT);
    if (file < 0) {
        std::fprintf(stderr, "deflate_bench: cannot open %s\n", path);
        std::exit(1);
    }
    std::vector<std::string> variables = {"o3_inter", "o3_grid", "source", "o3_inter_method"};
    for (const char* ground : {"ground_o3", "ground_count"}) {
        for (const char* kind : {"", "_unknown", "_dobson", "_brewer", "_filter", "_other"}) variables.push_back(std::string(ground) + kind);
    }
    for (const std::string& variable : variables) {
        if (H5Lexists(file, variable.c_str(), H5P_DEFAULT) <= 0) continue;
        const hid_t dataset = H5Dopen2(file, variable.c_str(), H5P_DEFAULT);
        const hid_t type = H5Dget_type(dataset);
        const std::size_t value_size = H5Tget_size(type);
        const hid_t space = H5Dget_space(dataset);
        hsize_t chunks = 0;
        H5Dget_num_chunks(dataset, space, &chunks);
        hsize_t dims[2] = {};
        H5Sget_simple_extent_dims(space, dims, nullptr);
        for (hsize_t c = 0; c < chunks; ++c) {
            hsize_t offset[2] = {};
            unsigned mask = 0;
            haddr_t address = 0;
            hsize_t size = 0;
            H5Dget_chunk_info(dataset, space, c, offset, &mask, &address, &size);
            std::vector<unsigned char> stream(size);
            std::uint32_t filters = 0;
            H5Dread_chunk(dataset, H5P_DEFAULT, offset, &filters, stream.data());
            const hid_t plist = H5Dget_create_plist(dataset);
            hsize_t chunk_dims[2] = {};
            H5Pget_chunk(plist, 2, chunk_dims);
            H5Pclose(plist);
            std::vector<unsigned char> bytes(chunk_dims[0] * chunk_dims[1] * value_size);
            uLongf length = bytes.size();
            if (uncompress(bytes.data(), &length, stream.data(), stream.size()) != Z_OK || length != bytes.size()) {
                std::fprintf(stderr, "deflate_bench: a chunk of %s does not inflate\n", variable.c_str());
                std::exit(1);
            }
            const bool ground = variable.starts_with("ground");
            all.push_back({variable,
                           std::move(bytes),
                           {.count = value_size, .stored = stored_planes(variable), .row = ground ? static_cast<std::size_t>(chunk_dims[1]) : 0}});
        }
        H5Sclose(space);
        H5Tclose(type);
        H5Dclose(dataset);
    }
    H5Fclose(file);
    return all;
}

struct Result {
    double seconds = 1e30;
    std::size_t bytes = 0;
};

// The fastest of `rounds` passes of `encode` over every chunk of `planes`.
Result measure(const std::vector<Planes>& planes, int rounds, const std::function<std::size_t(const Planes&)>& encode) {
    Result result;
    for (int round = 0; round < rounds; ++round) {
        std::size_t bytes = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Planes& chunk : planes) bytes += encode(chunk);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        result.seconds = std::min(result.seconds, took.count());
        result.bytes = bytes;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: deflate_bench FILE.nc [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::vector<Planes> all = read_planes(argv[1]);
    std::vector<unsigned char> out;
    for (const bool ground : {false, true}) {
        std::vector<Planes> planes;
        std::copy_if(all.begin(), all.end(), std::back_inserter(planes),
                     [&](const Planes& chunk) { return chunk.variable.starts_with("ground") == ground; });
        if (planes.empty()) continue;
        std::size_t input = 0;
        for (const Planes& chunk : planes) input += chunk.bytes.size();

        ozone::RunDeflater encoder;
        const Result ours = measure(planes, rounds, [&](const Planes& chunk) { return encoder.deflate(chunk.bytes, chunk.layout).size(); });

        z_stream stream{};
        deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE);
        const Result rle = measure(planes, rounds, [&](const Planes& chunk) {
            out.resize(deflateBound(&stream, chunk.bytes.size()));
            deflateReset(&stream);
            stream.next_in = const_cast<unsigned char*>(chunk.bytes.data());
            stream.avail_in = static_cast<uInt>(chunk.bytes.size());
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, Z_FINISH);
            return static_cast<std::size_t>(stream.total_out);
        });
        deflateEnd(&stream);

        libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
        const Result fast = measure(planes, rounds, [&](const Planes& chunk) {
            out.resize(libdeflate_zlib_compress_bound(compressor, chunk.bytes.size()));
            return libdeflate_zlib_compress(compressor, chunk.bytes.data(), chunk.bytes.size(), out.data(), out.size());
        });
        libdeflate_free_compressor(compressor);

        std::printf("%s planes: %zu chunks, %.1f MB; fastest of %d rounds\n", ground ? "ground" : "estimate", planes.size(),
                    static_cast<double>(input) / 1e6, rounds);
        std::printf("  %-26s %10s %12s %10s\n", "encoder", "MB/s", "size (MB)", "time");
        for (const auto& [name, result] :
             {std::pair{"ours (runs and rows)", ours}, std::pair{"zlib level 1, Z_RLE", rle}, std::pair{"libdeflate level 1", fast}}) {
            std::printf("  %-26s %10.0f %12.3f %9.2fx\n", name, static_cast<double>(input) / 1e6 / result.seconds,
                        static_cast<double>(result.bytes) / 1e6, result.seconds / ours.seconds);
        }
    }
    return 0;
}
