// SPDX-License-Identifier: Apache-2.0
// Many bytes at a time: each byte of a record must fall in the range its column
// allows, or be a blank. The ranges come from one table per column.
#include "grid/grid_record_scan.h"

#include <array>
#include <cstring>
#include <vector>

#include "simd/variants.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ozone {
namespace {

// Column classes of the first 263 bytes, and beyond them (anything goes).
struct ByteRange {
    std::uint8_t low;
    std::uint8_t span;  // allowed: low .. low + span, and the blank
};
constexpr ByteRange integer_column = {'0', 9};
constexpr ByteRange latitude_column = {'.', '9' - '.'};    // '/' too: excluded separately
constexpr ByteRange skipped_column = {0x0E, 0xFF - 0x0E};  // no CR, LF or other low control byte
constexpr ByteRange past_record = {0, 0xFF};

constexpr ByteRange range_of(std::size_t offset) {
    if (offset >= grid_record_width) return past_record;
    if (offset < 4 || (offset >= month_offset && offset < month_offset + 2) || (offset >= day_offset && offset < day_offset + 2)) {
        return integer_column;
    }
    if (offset >= latitude_offset && offset < latitude_offset + latitude_width) return latitude_column;
    if (offset >= value_offset(1) && (offset - value_offset(1)) % 4 != 3) return integer_column;
    return skipped_column;
}

template <std::uint8_t ByteRange::*Member>
constexpr std::array<std::uint8_t, grid_record_scan_width> column_table() {
    std::array<std::uint8_t, grid_record_scan_width> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = range_of(i).*Member;
    return table;
}

alignas(32) constexpr auto lows = column_table<&ByteRange::low>();
alignas(32) constexpr auto spans = column_table<&ByteRange::span>();

bool latitude_is_plain(const char* record) {
    int points = 0;
    for (std::size_t i = latitude_offset; i < latitude_offset + latitude_width; ++i) {
        if (record[i] == '/') return false;
        points += record[i] == '.';
    }
    return points <= 1;
}

// One pass of Width-byte vectors over the record: each byte must fall in its
// column's range or be a blank. Inlined into each instruction-set variant below, so
// that every variant is compiled with its own vector instructions.
template <std::size_t Width>
struct Vectors;
template <>
struct Vectors<16> {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using Mask = std::int8_t __attribute__((vector_size(16)));
};
template <>
struct Vectors<32> {
    using Bytes = std::uint8_t __attribute__((vector_size(32)));
    using Mask = std::int8_t __attribute__((vector_size(32)));
};

template <std::size_t Width>
[[gnu::always_inline]] inline bool plain_by_vectors(const char* record) {
    using Bytes = typename Vectors<Width>::Bytes;
    using Mask = typename Vectors<Width>::Mask;
    static_assert(sizeof(Bytes) == Width && sizeof(Mask) == Width);
    Mask all_ok = {};
    all_ok = ~all_ok;
    for (std::size_t at = 0; at < grid_record_width; at += Width) {
        Bytes bytes;
        Bytes low;
        Bytes span;
        std::memcpy(&bytes, record + at, sizeof bytes);
        std::memcpy(&low, lows.data() + at, sizeof low);
        std::memcpy(&span, spans.data() + at, sizeof span);
        // Unsigned wrap-around turns "low <= byte <= low + span" into one compare.
        const Bytes offset = bytes - low;
        all_ok &= (offset <= span) | (bytes == ' ');
    }
    std::array<std::uint64_t, Width / 8> words;
    std::memcpy(words.data(), &all_ok, sizeof words);
    std::uint64_t all = ~std::uint64_t{0};
    for (const std::uint64_t word : words) all &= word;
    return all == ~std::uint64_t{0} && latitude_is_plain(record);
}

static_assert((grid_record_width + 31) / 32 * 32 <= grid_record_scan_width, "the widest scan stays within the bytes it may read");

bool plain_16(const char* record) { return plain_by_vectors<16>(record); }
#if defined(__x86_64__)
[[gnu::target("avx2")]] bool plain_32(const char* record) { return plain_by_vectors<32>(record); }

// Where the processor has AVX-512: 64 bytes at a time, the last vector overlapping the
// fourth so as to end at the record's end, and the latitude's points and slashes
// counted from the first vector's masks.
[[gnu::target("avx512f,avx512bw")]] bool plain_64(const char* record) {
    const __m512i blank = _mm512_set1_epi8(' ');
    const __m512i first = _mm512_loadu_si512(record);
    __mmask64 all_ok = ~__mmask64{0};
    for (const std::size_t at : {std::size_t{0}, std::size_t{64}, std::size_t{128}, std::size_t{192}, grid_record_width - 64}) {
        const __m512i bytes = at == 0 ? first : _mm512_loadu_si512(record + at);
        const __m512i offset = _mm512_sub_epi8(bytes, _mm512_loadu_si512(lows.data() + at));
        all_ok &= _mm512_cmple_epu8_mask(offset, _mm512_loadu_si512(spans.data() + at)) | _mm512_cmpeq_epi8_mask(bytes, blank);
    }
    constexpr __mmask64 latitude = ((__mmask64{1} << latitude_width) - 1) << latitude_offset;
    const __mmask64 points = _mm512_cmpeq_epi8_mask(first, _mm512_set1_epi8('.')) & latitude;
    const __mmask64 slashes = _mm512_cmpeq_epi8_mask(first, _mm512_set1_epi8('/')) & latitude;
    return all_ok == ~__mmask64{0} && slashes == 0 && (points & (points - 1)) == 0;
}
#endif

const Variants<bool (*)(const char*)>& scans() {
    static const Variants<bool (*)(const char*)> variants = {
        {"16-byte vectors", SimdLevel::portable, plain_16},
#if defined(__x86_64__)
        {"AVX2", SimdLevel::avx2, plain_32},
        {"AVX-512", SimdLevel::avx512, plain_64},
#endif
    };
    return variants;
}

}  // namespace

std::span<const PlainRecordScan> plain_record_scans() { return scans().usable(); }

bool is_plain_grid_record(const char* record) {
    static const auto best = scans().best();
    return best(record);
}

namespace {

// The last field, alone: whether a blank follows a digit in it.
bool last_value(const char* record, std::array<std::int32_t, 61>& values) {
    const char* last = record + value_offset(61);
    values[60] = plain_integer(last, 3);
    return !((last[1] == ' ' && last[0] != ' ') || (last[2] == ' ' && last[1] != ' '));
}

bool plain_values_16(const char* record, std::array<std::int32_t, 61>& values) {
    // A field and the separator after it fill a 32-bit lane: digit bytes d0 d1 d2, then
    // the separator, which is not used.
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using Lanes16 = std::uint16_t __attribute__((vector_size(16)));
    using Lanes32 = std::uint32_t __attribute__((vector_size(16)));
    // 100 d0 + 10 d1 in the lane's low half, d2 in its high half, then summed.
    constexpr Lanes16 low_weights = {100, 1, 100, 1, 100, 1, 100, 1};
    constexpr Lanes16 high_weights = {10, 0, 10, 0, 10, 0, 10, 0};
    constexpr std::size_t vector_fields = 60;
    Lanes32 blank_after_digit = {};
    for (std::size_t field = 0; field < vector_fields; field += 4) {
        Bytes bytes;
        std::memcpy(&bytes, record + value_offset(static_cast<int>(field) + 1), sizeof bytes);
        const Bytes blank = bytes == ' ';
        const Bytes digits = (bytes - '0') & ~blank;
        Lanes32 blank_lanes;
        std::memcpy(&blank_lanes, &blank, sizeof blank_lanes);
        // A blank in the second or third byte of a field whose byte before is no blank.
        blank_after_digit |= blank_lanes & ~(blank_lanes << 8) & 0x00FFFF00u;
        Lanes16 pairs;
        std::memcpy(&pairs, &digits, sizeof pairs);
        const Lanes16 weighted = (pairs & 0xFF) * low_weights + (pairs >> 8) * high_weights;
        Lanes32 halves;
        std::memcpy(&halves, &weighted, sizeof halves);
        const Lanes32 sums = (halves & 0xFFFF) + (halves >> 16);
        for (std::size_t i = 0; i < 4; ++i) values[field + i] = static_cast<std::int32_t>(sums[i]);
    }
    return (blank_after_digit[0] | blank_after_digit[1] | blank_after_digit[2] | blank_after_digit[3]) == 0 && last_value(record, values);
}

#if defined(__x86_64__)
// Eight fields where the processor has AVX2: each lane's digit bytes weighted 100, 10
// and 1 and summed by two multiply-adds; where a blank follows a digit goes into
// `blank_after_digit`.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i eight_values(__m256i bytes, __m256i& blank_after_digit) {
    const __m256i blank = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' '));
    const __m256i inner_bytes = _mm256_set1_epi32(0x00FFFF00);
    blank_after_digit = _mm256_or_si256(blank_after_digit, _mm256_and_si256(_mm256_andnot_si256(_mm256_slli_epi32(blank, 8), blank), inner_bytes));
    const __m256i digits = _mm256_andnot_si256(blank, _mm256_sub_epi8(bytes, _mm256_set1_epi8('0')));
    const __m256i weights = _mm256_set1_epi32(0x00010A64);  // 100, 10, 1 and 0 for the separator
    return _mm256_madd_epi16(_mm256_maddubs_epi16(digits, weights), _mm256_set1_epi16(1));
}

// Fields 57-60 take half a vector.
[[gnu::target("avx2")]] bool plain_values_32(const char* record, std::array<std::int32_t, 61>& values) {
    __m256i blank_after_digit = _mm256_setzero_si256();
    constexpr std::size_t vector_fields = 56;
    for (std::size_t field = 0; field < vector_fields; field += 8) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(record + value_offset(static_cast<int>(field) + 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values.data() + field), eight_values(bytes, blank_after_digit));
    }
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + value_offset(static_cast<int>(vector_fields) + 1)));
    const __m256i last_four = eight_values(_mm256_zextsi128_si256(half), blank_after_digit);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values.data() + vector_fields), _mm256_castsi256_si128(last_four));
    return _mm256_testz_si256(blank_after_digit, blank_after_digit) != 0 && last_value(record, values);
}
#endif

const Variants<bool (*)(const char*, std::array<std::int32_t, 61>&)>& readings() {
    static const Variants<bool (*)(const char*, std::array<std::int32_t, 61>&)> variants = {
        {"16-byte vectors", SimdLevel::portable, plain_values_16},
#if defined(__x86_64__)
        {"AVX2", SimdLevel::avx2, plain_values_32},
#endif
    };
    return variants;
}

}  // namespace

std::span<const PlainValuesReading> plain_values_readings() { return readings().usable(); }

bool plain_values(const char* record, std::array<std::int32_t, 61>& values) {
    static const auto best = readings().best();
    return best(record, values);
}

bool is_plain_grid_record_bytewise(const char* record) {
    for (std::size_t i = 0; i < grid_record_width; ++i) {
        const auto byte = static_cast<std::uint8_t>(record[i]);
        if (byte != ' ' && static_cast<std::uint8_t>(byte - lows[i]) > spans[i]) return false;
    }
    return latitude_is_plain(record);
}

}  // namespace ozone
