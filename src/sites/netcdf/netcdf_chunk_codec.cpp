// SPDX-License-Identifier: Apache-2.0
// Byte shuffle and deflate, plane by plane, written for this data.
#include "sites/netcdf/netcdf_chunk_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "deflate/run_deflate.h"
#include "simd/processor.h"
#include "sites/netcdf/chunk_planes.h"

namespace ozone {
namespace {

// A chunk's shuffled planes made directly: each plane the fill value's byte
// throughout, then each value's bytes at its place. The ground data is mostly the
// fill value, so this is far less work than shuffling the whole chunk; and the
// planes stay filled from one chunk to the next, the fill put back where the last
// chunk's values stood.
template <typename Value>
class FillPlanes {
public:
    explicit FillPlanes(Value fill) : fill_(fill) {}

    // Planes of `count` values, all the fill value: the chunk before's, when it put the
    // fill back where its values stood and said so (refilled), made anew otherwise, as
    // after a chunk that failed midway.
    void start(std::size_t count) {
        const bool kept = count == count_ && refilled_;
        refilled_ = false;
        if (kept) return;
        count_ = count;
        planes_.resize(count * sizeof(Value));
        const auto bytes = std::bit_cast<std::array<unsigned char, sizeof(Value)>>(fill_);
        for (std::size_t b = 0; b < sizeof(Value); ++b) std::memset(planes_.data() + b * count, bytes[b], count);
    }
    // The bytes are put through a local pointer: a byte stored through the vector's
    // own would make it load its pointer and size again for the next.
    void put(std::size_t at, Value value) {
        const auto bytes = std::bit_cast<std::array<unsigned char, sizeof(Value)>>(value);
        unsigned char* const planes = planes_.data() + at;
        const std::size_t count = count_;
        for (std::size_t b = 0; b < sizeof(Value); ++b) planes[b * count] = bytes[b];
    }
    void put_fill(std::size_t at) { put(at, fill_); }
    // The fill is back wherever a value was put since start.
    void refilled() { refilled_ = true; }
    std::span<const unsigned char> bytes() const { return planes_; }

private:
    Value fill_;
    std::size_t count_ = 0;
    bool refilled_ = false;
    std::vector<unsigned char> planes_;
};

// A thread's buffers and deflater, reached once per group rather than per chunk: a
// thread-local of a loaded module is reached through a call. Each chunk keeps only
// its own bytes: a group's chunks wait for their turn to be written, and room to
// spare in each would add up over the groups waiting.
struct ThreadScratch {
    std::vector<unsigned char> shuffled;
    FillPlanes<float> ground_means{fill_o3_inter};
    FillPlanes<std::int16_t> ground_counts{fill_o3_grid};
    std::vector<std::size_t> first_ground_day;
    std::vector<std::size_t> next_ground_day;
    RunDeflater deflater;

    void deflate(std::span<const unsigned char> bytes, const DeflatePlanes& planes, std::vector<unsigned char>& out) {
        const std::span<const unsigned char> stream = deflater.deflate(bytes, planes);
        out = std::vector<unsigned char>(stream.begin(), stream.end());
    }
};

// The calling thread's scratch. Not inlined: where the thread-local is named, each
// use may find it again through a call; the reference returned is kept instead.
[[gnu::noinline]] ThreadScratch& thread_scratch() {
    thread_local ThreadScratch scratch;
    return scratch;
}

// Whether a plane is worth coding though its bytes are mostly close to random: at
// least half of them repeat the byte before, as where the plane is mostly the fill
// value (days and stations without data) or one byte throughout. Coded, such a
// plane shrinks to its runs; stored, each empty station-day would cost its bytes.
// Counted 16 bytes at a time where the processor has SSE2, and given up once half
// can no longer be reached: the planes of dense data repeat one byte in 256.
bool worth_coding(std::span<const unsigned char> plane) {
    const unsigned char* data = plane.data();
    const std::size_t size = plane.size();
    const std::size_t wanted = (size + 1) / 2;
    std::size_t repeats = 0;
    std::size_t at = 1;
    constexpr std::size_t stretch = 4096;
    while (at < size && repeats < wanted && repeats + (size - at) >= wanted) {
        const std::size_t end = std::min(size, at + stretch);
#if defined(__SSE2__)
        if (simd_allows(SimdLevel::sse2)) {
            for (; at + 16 <= end; at += 16) {
                const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
                const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at - 1));
                repeats += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)))));
            }
        }
#endif
        for (; at < end; ++at) repeats += data[at] == data[at - 1] ? 1u : 0u;
    }
    return repeats >= wanted;
}

// Each time chunk of the columns into its own stream, with the planes in
// `stored_planes` (bit p for plane p) stored as they are unless a chunk's plane is
// worth coding: the low bytes of the values are close to random, and coding them
// gains little at a high cost. The other planes (high bytes, fill runs) are coded
// as runs and single bytes; the estimates' rows, unlike the ground data's, seldom
// repeat.
template <typename Value>
void compress_values(const std::vector<Value>& columns, std::size_t column_days, ChunkShape shape, unsigned stored_planes, ThreadScratch& thread,
                     std::vector<std::vector<unsigned char>>& out) {
    out.resize(column_days / shape.days);
    for (std::size_t c = 0; c < out.size(); ++c) {
        chunk_planes(reinterpret_cast<const unsigned char*>(columns.data()), sizeof(Value), columns.size() / column_days, column_days, c * shape.days,
                     shape.days, thread.shuffled);
        const std::size_t plane_size = thread.shuffled.size() / sizeof(Value);
        unsigned stored = stored_planes;
        for (std::size_t p = 0; p < sizeof(Value); ++p) {
            if (((stored >> p) & 1u) != 0 && worth_coding(std::span(thread.shuffled).subspan(p * plane_size, plane_size))) stored &= ~(1u << p);
        }
        thread.deflate(thread.shuffled, {.count = sizeof(Value), .stored = stored, .row = 0}, out[c]);
    }
}

// The ground data's chunks, made from each station's days: few stations have them.
// A chunk without any is left out, empty (the file gives the fill value there);
// the others, mostly the fill value repeated, are made of runs and of rows
// that repeat the row before (the same stations measuring day after day).
void compress_ground(const DatedColumns& values, std::span<const std::span<const GroundDay>> ground, ChunkShape shape, ThreadScratch& thread,
                     std::vector<std::vector<unsigned char>>& means, std::vector<std::vector<unsigned char>>& counts) {
    const std::size_t stations = ground.size();
    means.resize(values.days / shape.days);
    counts.resize(means.size());
    // Each station's days in the chunk at hand: from its first to its next.
    std::vector<std::size_t>& first_day = thread.first_ground_day;
    std::vector<std::size_t>& next_day = thread.next_ground_day;
    // Days before the columns' first are not theirs (those of an earlier band):
    // each station starts at its first day in them.
    next_day.resize(stations);
    for (std::size_t station = 0; station < stations; ++station) {
        const std::span<const GroundDay> days = ground[station];
        const auto first = std::lower_bound(days.begin(), days.end(), values.first_index,
                                            [](const GroundDay& day, std::int32_t index) { return day.index < index; });
        next_day[station] = static_cast<std::size_t>(first - days.begin());
    }
    for (std::size_t c = 0; c < means.size(); ++c) {
        const std::int32_t first_index = values.first_index + static_cast<std::int32_t>(c * shape.days);
        const auto end_index = static_cast<std::int32_t>(first_index + static_cast<std::int32_t>(shape.days));
        first_day = next_day;
        bool any = false;
        for (std::size_t station = 0; station < stations; ++station) {
            const std::span<const GroundDay> days = ground[station];
            std::size_t& d = next_day[station];
            while (d < days.size() && days[d].index < end_index) ++d;
            any = any || d > first_day[station];
        }
        if (!any) {
            means[c].clear();
            counts[c].clear();
            continue;
        }
        // Each day of the chunk at its place.
        const auto for_each_place = [&](auto visit) {
            for (std::size_t station = 0; station < stations; ++station) {
                const std::span<const GroundDay> days = ground[station];
                for (std::size_t d = first_day[station]; d < next_day[station]; ++d) {
                    visit(static_cast<std::size_t>(days[d].index - first_index) * stations + station, days[d]);
                }
            }
        };
        // Both variables in turn, each chunk keeping only its own bytes.
        const auto compress = [&](auto& planes, auto value_of, std::vector<unsigned char>& out) {
            planes.start(shape.days * stations);
            for_each_place([&](std::size_t at, const GroundDay& day) { planes.put(at, value_of(day)); });
            thread.deflate(planes.bytes(), {.count = 1, .stored = 0, .row = stations}, out);
            for_each_place([&](std::size_t at, const GroundDay&) { planes.put_fill(at); });
            planes.refilled();
        };
        compress(
            thread.ground_means, [](const GroundDay& day) { return day.mean; }, means[c]);
        compress(
            thread.ground_counts, [](const GroundDay& day) { return static_cast<std::int16_t>(std::min<std::uint16_t>(day.count, 32767)); },
            counts[c]);
    }
}

}  // namespace

void compress_group_chunks(const DatedColumns& values, ChunkShape shape, GroupChunks& chunks) {
    const std::size_t days = values.days;
    ThreadScratch& thread = thread_scratch();
    chunks.resize(data_variable::ground_o3 + 2 * values.ground.size());
    // Chunks hold the values in this machine's order, as the variables' native types
    // declare; the planes stored as they are hold the low bytes: o3_inter's two low
    // mantissa bytes, o3_grid's low byte.
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    constexpr bool little = std::endian::native == std::endian::little;
    compress_values(values.o3_inter, days, shape, little ? 0b0011u : 0b1100u, thread, chunks[data_variable::o3_inter]);
    compress_values(values.o3_grid, days, shape, little ? 0b01u : 0b10u, thread, chunks[data_variable::o3_grid]);
    compress_values(values.source, days, shape, 0u, thread, chunks[data_variable::source]);
    compress_values(values.method, days, shape, 0u, thread, chunks[data_variable::method]);
    // Each kind of instrument's mean and count, after the estimates' four.
    for (std::size_t kind = 0; kind < values.ground.size(); ++kind) {
        compress_ground(values, values.ground[kind], shape, thread, chunks[data_variable::ground_o3 + 2 * kind],
                        chunks[data_variable::ground_count + 2 * kind]);
    }
}

}  // namespace ozone
