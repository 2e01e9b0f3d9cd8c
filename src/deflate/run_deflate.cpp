// SPDX-License-Identifier: Apache-2.0
// Matches one byte back and one row back, found many bytes at a time in bit masks,
// coded in blocks of their own.
#include "deflate/run_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "deflate/adler32.h"
#include "deflate/deflate_block.h"
#include "simd/variants.h"

namespace ozone {
namespace {

using namespace deflate;

// Words of marks from `at` on while 64 bytes remain, as many bytes at a time as the
// variant's vectors hold; `at` ends past the last. Byte by byte, none.
using MarkWords = void (*)(const unsigned char* data, std::size_t distance, std::size_t& at, std::size_t size, std::uint64_t* words);

void mark_no_words(const unsigned char*, std::size_t, std::size_t&, std::size_t, std::uint64_t*) {}

#if defined(__SSE2__)
// Four compares of 16 bytes a word.
void mark_words_sse2(const unsigned char* data, std::size_t distance, std::size_t& at, std::size_t size, std::uint64_t* words) {
    for (; at + 64 <= size; at += 64) {
        std::uint64_t word = 0;
        for (std::size_t part = 0; part < 4; ++part) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16 * part));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16 * part - distance));
            word |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)))} << (16 * part);
        }
        words[at / 64] = word;
    }
}
#endif

#if defined(__x86_64__)
// Two compares of 32 bytes a word.
[[gnu::target("avx2")]] void mark_words_wide(const unsigned char* data, std::size_t distance, std::size_t& at, std::size_t size,
                                             std::uint64_t* words) {
    for (; at + 64 <= size; at += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32));
        const __m256i low_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at - distance));
        const __m256i high_before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32 - distance));
        const auto low_marks = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, low_before)));
        const auto high_marks = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, high_before)));
        words[at / 64] = std::uint64_t{high_marks} << 32 | low_marks;
    }
}
#endif

// One bit per byte, set where the byte equals the one `distance` bytes before, 64
// bytes a word; the words run on past the end with one of zeros, so that every scan
// stops there.
void mark_repeats(std::span<const unsigned char> bytes, std::size_t distance, std::vector<std::uint64_t>& words) {
    const unsigned char* data = bytes.data();
    const std::size_t size = bytes.size();
    words.assign(size / 64 + 2, 0);
    // Byte by byte up to the first word whose bytes all have a byte `distance` before
    // them, then a word at a time, then byte by byte again.
    std::size_t at = std::min(size, (distance + 63) / 64 * 64);
    for (std::size_t i = distance; i < at; ++i) words[i / 64] |= std::uint64_t{data[i] == data[i - distance]} << (i % 64);
    static const MarkWords mark_words = Variants<MarkWords> {
        {"byte by byte", SimdLevel::portable, mark_no_words},
#if defined(__SSE2__)
            {"SSE2", SimdLevel::sse2, mark_words_sse2},
#endif
#if defined(__x86_64__)
            {"AVX2", SimdLevel::avx2, mark_words_wide},
#endif
    }
    .best();
    mark_words(data, distance, at, size, words.data());
    for (; at < size; ++at) words[at / 64] |= std::uint64_t{data[at] == data[at - distance]} << (at % 64);
}

// Where three marked bytes in a row start: a match of the shortest length.
void mark_match_starts(const std::vector<std::uint64_t>& marks, std::vector<std::uint64_t>& starts) {
    for (std::size_t w = 0; w + 1 < marks.size(); ++w) {
        const std::uint64_t next = marks[w + 1];
        starts[w] |= marks[w] & (marks[w] >> 1 | next << 63) & (marks[w] >> 2 | next << 62);
    }
}

// The 64 bits from bit `at` on: the word there and the next (the words end with one of
// zeros past the last bit).
std::uint64_t bits_from(const std::vector<std::uint64_t>& words, std::size_t at) {
    const std::size_t shift = at % 64;
    const std::uint64_t low = words[at / 64] >> shift;
    return shift == 0 ? low : low | words[at / 64 + 1] << (64 - shift);
}

// How many set bits follow one another from bit `at` on, up to the longest match:
// most runs end within the next 64 bits, wherever they start in a word.
std::size_t ones_from(const std::vector<std::uint64_t>& words, std::size_t at) {
    std::size_t count = 0;
    for (;;) {
        const auto ones = static_cast<std::size_t>(std::countr_zero(~bits_from(words, at + count)));
        count += ones;
        if (ones < 64 || count >= longest_match) return std::min(count, longest_match);
    }
}

// Returns the end of the tokens written from `tokens` on, room for one a byte.
// Greedy, as deflate's fastest levels are: at each byte the longer match of the two
// when one is at least three bytes long, else the byte itself. The bytes between
// matches are taken together.
Token* find_matches(std::span<const unsigned char> bytes, std::size_t row, RunDeflater::Marks& marks, Token* tokens, TokenCounts& counts) {
    const unsigned char* data = bytes.data();
    const std::size_t size = bytes.size();
    mark_repeats(bytes, 1, marks.repeats);
    marks.starts.assign(marks.repeats.size(), 0);
    mark_match_starts(marks.repeats, marks.starts);
    if (row > 1) {
        mark_repeats(bytes, row, marks.row_repeats);
        mark_match_starts(marks.row_repeats, marks.starts);
    }
    Token* out = tokens;
    std::size_t at = 0;
    std::array<std::array<std::uint32_t, 256>, 3> more_counts{};
    // The longer match of the two from `at`, the run of the byte before where they are
    // as long.
    const auto put_match = [&](std::size_t row_repeat, std::size_t repeat) {
        const bool by_row = row_repeat > repeat;
        const std::size_t length = by_row ? row_repeat : repeat;
        *out++ = static_cast<Token>((by_row ? row_matches : 256) + length);
        counts.add_match(length);
        at += length;
    };
    while (at < size) {
        // The next match's start, or the end.
        std::size_t w = at / 64;
        std::uint64_t starts = marks.starts[w] & (~std::uint64_t{0} << (at % 64));
        while (starts == 0 && ++w < marks.starts.size()) starts = marks.starts[w];
        const std::size_t start = std::min(size, w * 64 + static_cast<std::size_t>(std::countr_zero(starts)));
        // Long stretches of single bytes, as the high bytes of the estimates make, are
        // counted in four tallies in turn: a byte that repeats within four waits on
        // no count before it.
        for (; at + 4 <= start; at += 4, out += 4) {
            const unsigned char first = data[at], second = data[at + 1], third = data[at + 2], fourth = data[at + 3];
            out[0] = first;
            out[1] = second;
            out[2] = third;
            out[3] = fourth;
            counts.add_byte(first);
            ++more_counts[0][second];
            ++more_counts[1][third];
            ++more_counts[2][fourth];
        }
        for (; at < start; ++at) {
            *out++ = data[at];
            counts.add_byte(data[at]);
        }
        if (at == size) break;
        // Most runs end within the next 64 bits: both marks' bits from here, taken once.
        const std::uint64_t repeat_bits = bits_from(marks.repeats, at);
        std::size_t repeat = static_cast<std::size_t>(std::countr_zero(~repeat_bits));
        if (repeat == 64) repeat = ones_from(marks.repeats, at);
        std::size_t row_repeat = 0;
        if (row > 1) {
            row_repeat = static_cast<std::size_t>(std::countr_zero(~bits_from(marks.row_repeats, at)));
            if (row_repeat == 64) row_repeat = ones_from(marks.row_repeats, at);
        }
        // A row's match where no run starts yet, as after a value among fill values,
        // breaks off where either row has a value. When a run starting on the next
        // byte reaches as far, the byte goes alone and the run follows. Only where
        // the byte does not repeat the one before can the next one's run reach so far.
        if (row_repeat > repeat && repeat == 0 && at + 1 < size) {
            std::size_t next_run = static_cast<std::size_t>(std::countr_zero(~(repeat_bits >> 1)));
            if (next_run == 63) next_run = ones_from(marks.repeats, at + 1);
            if (1 + next_run >= row_repeat) {
                *out++ = data[at];
                counts.add_byte(data[at]);
                ++at;
                // The match that follows, as the next step would choose it. The row's
                // match from there is one shorter: it ends within a row, where the row
                // below the byte before meets the run, so it was never cut at the longest.
                if (next_run >= shortest_match) put_match(row_repeat - 1, next_run);
                continue;
            }
        }
        put_match(row_repeat, repeat);
    }
    for (const std::array<std::uint32_t, 256>& more : more_counts) {
        for (std::size_t byte = 0; byte < 256; ++byte) counts.symbols[byte] += more[byte];
    }
    return out;
}

}  // namespace

std::span<const unsigned char> RunDeflater::deflate(std::span<const unsigned char> bytes, const DeflatePlanes& planes) {
    const std::size_t row = planes.row <= longest_row ? planes.row : 0;
    const std::size_t plane_count = std::max<std::size_t>(planes.count, 1);
    const std::size_t plane_size = bytes.size() / plane_count;
    // The buffers only grow: shrinking and growing again would clear them each time.
    if (tokens_.size() < bytes.size()) tokens_.resize(bytes.size());
    // At most, for each plane its codes (or its stored blocks' headers), and two
    // bytes for each byte: no code is longer than 15 bits, and a match's 25 bits
    // stand for at least three bytes.
    ZlibStream stream(stream_, plane_count * 1024 + 2 * bytes.size());
    // Neighbouring planes alike, stored or coded, go together; the last plane takes
    // the bytes that do not divide among them.
    for (std::size_t first = 0; first < plane_count;) {
        const bool stored = (planes.stored >> first) & 1u;
        std::size_t end = first + 1;
        while (end < plane_count && (((planes.stored >> end) & 1u) != 0) == stored) ++end;
        const std::size_t from = first * plane_size;
        const std::span<const unsigned char> part = bytes.subspan(from, (end == plane_count ? bytes.size() : end * plane_size) - from);
        if (stored) {
            put_stored_blocks(part, end == plane_count, stream.bits());
        } else {
            TokenCounts counts;
            const std::span<const Token> tokens(tokens_.data(), find_matches(part, row, marks_, tokens_.data(), counts));
            put_block(tokens, counts, row, end == plane_count, stream.bits());
        }
        first = end;
    }
    return stream.finish(adler32(bytes));
}

}  // namespace ozone
