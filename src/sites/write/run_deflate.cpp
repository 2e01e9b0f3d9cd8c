// SPDX-License-Identifier: Apache-2.0
// Deflate with matches one byte back and one row back, in one block with its own
// Huffman codes.
#include "sites/write/run_deflate.h"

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

#include "sites/write/adler32.h"

namespace ozone {
namespace {

constexpr int literal_length_symbols = 286;  // bytes, the end of block, lengths
constexpr int end_of_block = 256;
constexpr std::size_t shortest_run = 3;
constexpr std::size_t longest_run = 258;
constexpr int longest_code = 15;
constexpr int longest_length_code = 7;

// A run's length as its symbol and the extra bits after it.
struct LengthCode {
    std::uint16_t symbol;
    std::uint8_t extra_bits;
    std::uint16_t extra;
};

constexpr std::array<LengthCode, longest_run + 1> length_codes = [] {
    constexpr std::array<int, 29> base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr std::array<int, 29> extra_bits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<LengthCode, longest_run + 1> codes{};
    for (std::size_t length = shortest_run; length <= longest_run; ++length) {
        std::size_t c = 28;
        while (static_cast<std::size_t>(base[c]) > length) --c;
        codes[length] = {static_cast<std::uint16_t>(257 + c), static_cast<std::uint8_t>(extra_bits[c]),
                         static_cast<std::uint16_t>(length - static_cast<std::size_t>(base[c]))};
    }
    return codes;
}();

// Bits in the order deflate sends them (the first bit is a byte's lowest) into
// room made beforehand. After each value the pending bits are stored, eight bytes
// at once, and the whole bytes among them kept: no branch on how full they are.
class BitWriter {
public:
    explicit BitWriter(unsigned char* at) : at_(at) {}
    // At most 56 bits at a time: fewer than eight are left pending after each.
    void put(std::uint64_t value, int count) {
        pending_ |= value << filled_;
        filled_ += count;
        store();
        const int whole_bytes = filled_ / 8;
        at_ += whole_bytes;
        pending_ = whole_bytes == 8 ? 0 : pending_ >> (8 * whole_bytes);
        filled_ -= 8 * whole_bytes;
    }
    // Where the stream ends, the last byte padded with zeros.
    unsigned char* finish() { return at_ + (filled_ + 7) / 8; }
    // Pads to the next byte, then copies `bytes` as they are.
    void put_bytes(std::span<const unsigned char> bytes) {
        at_ = finish();
        pending_ = 0;
        filled_ = 0;
        std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }

private:
    void store() {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at_, &pending_, sizeof pending_);
        } else {
            for (int i = 0; i < 8; ++i) at_[i] = static_cast<unsigned char>(pending_ >> (8 * i));
        }
    }

    unsigned char* at_;
    std::uint64_t pending_ = 0;
    int filled_ = 0;
};

// Code lengths of a Huffman code for these frequencies, none longer than
// `longest`: where the code grows longer, the frequencies are halved (kept above
// zero) and the code made again. At least two symbols get a code, so that every
// code is complete, as inflaters require.
template <std::size_t Size>
std::array<std::uint8_t, Size> code_lengths(std::array<std::uint32_t, Size> frequencies, int longest) {
    auto used = static_cast<std::size_t>(std::count_if(frequencies.begin(), frequencies.end(), [](std::uint32_t f) { return f > 0; }));
    for (std::size_t s = 0; s < Size && used < 2; ++s) {
        if (frequencies[s] == 0) {
            frequencies[s] = 1;
            ++used;
        }
    }
    for (;;) {
        // Huffman's merging with two queues: the symbols by weight, and the merged
        // nodes, which are made in order of weight. Nodes 0 .. Size-1 are the
        // symbols; merged nodes follow, each after its children.
        std::array<std::uint32_t, Size> leaves{};
        std::size_t leaf_count = 0;
        for (std::size_t s = 0; s < Size; ++s) {
            if (frequencies[s] > 0) leaves[leaf_count++] = static_cast<std::uint32_t>(s);
        }
        std::sort(leaves.begin(), leaves.begin() + static_cast<std::ptrdiff_t>(leaf_count),
                  [&](std::uint32_t a, std::uint32_t b) { return frequencies[a] != frequencies[b] ? frequencies[a] < frequencies[b] : a < b; });
        std::array<std::uint64_t, 2 * Size> weight{};
        for (std::size_t s = 0; s < Size; ++s) weight[s] = frequencies[s];
        std::array<std::uint32_t, 2 * Size> parent{};
        std::size_t next_leaf = 0;
        std::uint32_t next_merged = Size;
        std::uint32_t merged_end = Size;
        // The lighter of the two queues' fronts, the leaf where they weigh the same.
        const auto lightest = [&] {
            if (next_leaf < leaf_count && (next_merged == merged_end || weight[leaves[next_leaf]] <= weight[next_merged])) return leaves[next_leaf++];
            return next_merged++;
        };
        for (std::size_t merges = 1; merges < leaf_count; ++merges) {
            const std::uint32_t first = lightest();
            const std::uint32_t second = lightest();
            weight[merged_end] = weight[first] + weight[second];
            parent[first] = merged_end;
            parent[second] = merged_end;
            ++merged_end;
        }
        // Depths from the root, the last merged node, down.
        std::array<int, 2 * Size> depth{};
        for (std::uint32_t node = merged_end - 1; node-- > Size;) depth[node] = depth[parent[node]] + 1;
        std::array<std::uint8_t, Size> lengths{};
        bool fits = true;
        for (std::size_t s = 0; s < Size; ++s) {
            if (frequencies[s] == 0) continue;
            const int length = depth[parent[s]] + 1;
            fits = fits && length <= longest;
            lengths[s] = static_cast<std::uint8_t>(std::min(length, 255));
        }
        if (fits) return lengths;
        for (std::uint32_t& frequency : frequencies) {
            if (frequency > 0) frequency = std::max<std::uint32_t>(frequency / 2, 1);
        }
    }
}

// The canonical code of each length, its bits reversed for sending.
template <std::size_t Size>
std::array<std::uint16_t, Size> canonical_codes(const std::array<std::uint8_t, Size>& lengths) {
    std::array<std::uint16_t, longest_code + 2> count{};
    for (const std::uint8_t length : lengths) ++count[length];
    count[0] = 0;
    std::array<std::uint16_t, longest_code + 2> next{};
    for (int bits = 1, code = 0; bits <= longest_code; ++bits) {
        code = (code + count[static_cast<std::size_t>(bits - 1)]) << 1;
        next[static_cast<std::size_t>(bits)] = static_cast<std::uint16_t>(code);
    }
    std::array<std::uint16_t, Size> codes{};
    for (std::size_t s = 0; s < Size; ++s) {
        const int length = lengths[s];
        if (length == 0) continue;
        std::uint32_t code = next[static_cast<std::size_t>(length)]++;
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i, code >>= 1) reversed = reversed << 1 | (code & 1u);
        codes[s] = static_cast<std::uint16_t>(reversed);
    }
    return codes;
}

// A distance's code and its extra bits.
struct DistanceCode {
    std::uint8_t symbol;
    std::uint8_t extra_bits;
    std::uint16_t extra;
};

// Rows of at most this many bytes: a chunk's row of stations. Their distance codes'
// extra bits are at most 4.
constexpr std::size_t longest_row = 64;

constexpr DistanceCode distance_code(std::size_t distance) {
    constexpr std::array<int, 13> base = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65};
    std::size_t c = 0;
    while (static_cast<std::size_t>(base[c + 1]) <= distance) ++c;
    const auto extra_bits = static_cast<std::uint8_t>(c < 4 ? 0 : c / 2 - 1);
    return {static_cast<std::uint8_t>(c), extra_bits, static_cast<std::uint16_t>(distance - static_cast<std::size_t>(base[c]))};
}

// A piece of the data: a byte (0-255), a match of n bytes with the bytes just
// before (256 + n), or with the bytes a row before (256 + 259 + n).
using Token = std::uint16_t;
constexpr std::size_t row_matches = 256 + longest_run + 1;
constexpr std::size_t token_kinds = row_matches + longest_run + 1;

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
#if defined(__SSE2__)
    for (; at + 64 <= size; at += 64) {
        std::uint64_t word = 0;
        for (std::size_t part = 0; part < 4; ++part) {
            const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16 * part));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16 * part - distance));
            word |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)))} << (16 * part);
        }
        words[at / 64] = word;
    }
#endif
    for (; at < size; ++at) words[at / 64] |= std::uint64_t{data[at] == data[at - distance]} << (at % 64);
}

// Where three marked bytes in a row start: a match of the shortest length.
void mark_match_starts(const std::vector<std::uint64_t>& marks, std::vector<std::uint64_t>& starts) {
    for (std::size_t w = 0; w + 1 < marks.size(); ++w) {
        const std::uint64_t next = marks[w + 1];
        starts[w] |= marks[w] & (marks[w] >> 1 | next << 63) & (marks[w] >> 2 | next << 62);
    }
}

// How many set bits follow one another from bit `at` on, up to the longest match.
std::size_t ones_from(const std::vector<std::uint64_t>& words, std::size_t at) {
    std::size_t count = 0;
    for (;;) {
        const std::uint64_t rest = ~(words[at / 64] >> (at % 64));
        const auto ones = static_cast<std::size_t>(std::countr_zero(rest));
        count += ones;
        if (ones < 64 - at % 64 || count >= longest_run) return std::min(count, longest_run);
        at += ones;
    }
}

// Returns the end of the tokens written from `tokens` on, room for one a byte.
// Greedy, as deflate's fastest levels are: at each byte the longer match of the two
// when one is at least three bytes long, else the byte itself. The bytes between
// matches are taken together.
Token* find_matches(std::span<const unsigned char> bytes, std::size_t row, RunDeflater::Marks& marks, Token* tokens,
                    std::array<std::uint32_t, literal_length_symbols>& frequencies, std::array<std::uint32_t, 2>& distances) {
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
    for (std::size_t at = 0; at < size;) {
        // The next match's start, or the end.
        std::size_t w = at / 64;
        std::uint64_t starts = marks.starts[w] & (~std::uint64_t{0} << (at % 64));
        while (starts == 0 && ++w < marks.starts.size()) starts = marks.starts[w];
        const std::size_t start = std::min(size, w * 64 + static_cast<std::size_t>(std::countr_zero(starts)));
        for (; at < start; ++at) {
            *out++ = data[at];
            ++frequencies[data[at]];
        }
        if (at == size) break;
        const std::size_t repeat = ones_from(marks.repeats, at);
        const std::size_t row_repeat = row > 1 ? ones_from(marks.row_repeats, at) : 0;
        const bool by_row = row_repeat > repeat;
        // A row's match where no run starts yet, as after a value among fill values,
        // breaks off where either row has a value. When a run starting on the next
        // byte reaches as far, the byte goes alone and the run follows.
        if (by_row && repeat < shortest_run && at + 1 < size && 1 + ones_from(marks.repeats, at + 1) >= row_repeat) {
            *out++ = data[at];
            ++frequencies[data[at]];
            ++at;
            continue;
        }
        const std::size_t length = by_row ? row_repeat : repeat;
        *out++ = static_cast<Token>((by_row ? row_matches : 256) + length);
        ++frequencies[length_codes[length].symbol];
        ++distances[by_row ? 1 : 0];
        at += length;
    }
    return out;
}

// The code lengths of both codes as deflate sends them: one sequence, with
// repeats of the length before (16) and runs of zeros (17, 18) folded.
struct LengthSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;
};

std::vector<LengthSymbol> folded_lengths(const std::vector<std::uint8_t>& lengths) {
    std::vector<LengthSymbol> folded;
    for (std::size_t i = 0; i < lengths.size();) {
        const std::uint8_t length = lengths[i];
        std::size_t same = 1;
        while (i + same < lengths.size() && lengths[i + same] == length) ++same;
        i += same;
        if (length == 0) {
            while (same >= 11) {
                const std::size_t taken = std::min<std::size_t>(same, 138);
                folded.push_back({18, static_cast<std::uint8_t>(taken - 11)});
                same -= taken;
            }
            if (same >= 3) {
                folded.push_back({17, static_cast<std::uint8_t>(same - 3)});
                same = 0;
            }
        } else {
            folded.push_back({length, 0});
            --same;
            while (same >= 3) {
                const std::size_t taken = std::min<std::size_t>(same, 6);
                folded.push_back({16, static_cast<std::uint8_t>(taken - 3)});
                same -= taken;
            }
        }
        for (; same > 0; --same) folded.push_back({length, 0});
    }
    return folded;
}

// Bytes as they are, in stored blocks of at most 65535 bytes; the last block's
// first bit says whether it ends the stream.
void put_stored_blocks(std::span<const unsigned char> bytes, bool last, BitWriter& bits) {
    constexpr std::size_t most = 65535;
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(most, bytes.size() - at);
        bits.put(last && at + length == bytes.size() ? 1 : 0, 1);
        bits.put(0, 2);  // stored
        const std::array<unsigned char, 4> sizes = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                                    static_cast<unsigned char>(~length), static_cast<unsigned char>(~length >> 8)};
        bits.put_bytes(sizes);
        bits.put_bytes(bytes.subspan(at, length));
        at += length;
    } while (at < bytes.size());
}

// Bytes in one block with codes of its own; its first bit says whether it ends the
// stream. `tokens` has room for one a byte.
void put_coded_block(std::span<const unsigned char> bytes, std::size_t row, bool last, RunDeflater::Marks& marks, Token* tokens_room,
                     BitWriter& bits) {
    std::array<std::uint32_t, literal_length_symbols> frequencies{};
    std::array<std::uint32_t, 2> distance_uses{};
    const std::span<const Token> tokens(tokens_room, find_matches(bytes, row, marks, tokens_room, frequencies, distance_uses));
    frequencies[end_of_block] = 1;

    const std::array<std::uint8_t, literal_length_symbols> lengths = code_lengths(frequencies, longest_code);
    const std::array<std::uint16_t, literal_length_symbols> codes = canonical_codes(lengths);
    // Two distances: 1 (code 0) and the row's, each a code of one bit. Without a row
    // the second is code 1, unused: two codes keep the distance code complete.
    const DistanceCode row_distance = row > 1 ? distance_code(row) : DistanceCode{1, 0, 0};
    const std::size_t distance_symbols = row_distance.symbol + 1u;
    std::size_t sent_lengths = literal_length_symbols;
    while (sent_lengths > 257 && lengths[sent_lengths - 1] == 0) --sent_lengths;
    std::vector<std::uint8_t> all_lengths(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(sent_lengths));
    all_lengths.push_back(1);
    all_lengths.insert(all_lengths.end(), distance_symbols - 2, 0);
    all_lengths.push_back(1);
    const std::vector<LengthSymbol> folded = folded_lengths(all_lengths);
    std::array<std::uint32_t, 19> length_frequencies{};
    for (const LengthSymbol& s : folded) ++length_frequencies[s.symbol];
    const std::array<std::uint8_t, 19> length_code_lengths = code_lengths(length_frequencies, longest_length_code);
    const std::array<std::uint16_t, 19> length_code_codes = canonical_codes(length_code_lengths);
    constexpr std::array<std::uint8_t, 19> length_code_order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::size_t sent_length_codes = 19;
    while (sent_length_codes > 4 && length_code_lengths[length_code_order[sent_length_codes - 1]] == 0) --sent_length_codes;

    // Each piece's bits at once: a byte's code, or a match's length code and its
    // extra bits, then the distance's code (0 for the byte before, 1 for the row
    // before) and its extra bits.
    struct Bits {
        std::uint32_t value;
        int count;
    };
    std::array<Bits, token_kinds> token_bits{};
    for (std::size_t byte = 0; byte < 256; ++byte) token_bits[byte] = {codes[byte], lengths[byte]};
    for (std::size_t length = shortest_run; length <= longest_run; ++length) {
        const LengthCode code = length_codes[length];
        const int bits_of_code = lengths[code.symbol];
        const std::uint32_t length_bits = codes[code.symbol] | std::uint32_t{code.extra} << bits_of_code;
        const int length_count = bits_of_code + code.extra_bits;
        token_bits[256 + length] = {length_bits, length_count + 1};
        const std::uint32_t row_bits = 1u | std::uint32_t{row_distance.extra} << 1;
        token_bits[row_matches + length] = {length_bits | row_bits << length_count, length_count + 1 + row_distance.extra_bits};
    }

    bits.put(last ? 1 : 0, 1);
    bits.put(2, 2);  // with codes of its own
    bits.put(static_cast<std::uint32_t>(sent_lengths - 257), 5);
    bits.put(static_cast<std::uint32_t>(distance_symbols - 1), 5);
    bits.put(static_cast<std::uint32_t>(sent_length_codes - 4), 4);
    for (std::size_t i = 0; i < sent_length_codes; ++i) bits.put(length_code_lengths[length_code_order[i]], 3);
    constexpr std::array<int, 19> length_extra_bits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    for (const LengthSymbol& s : folded) {
        bits.put(length_code_codes[s.symbol], length_code_lengths[s.symbol]);
        if (length_extra_bits[s.symbol] > 0) bits.put(s.extra, length_extra_bits[s.symbol]);
    }
    // Two pieces at a time: at most 2 * (15 + 5 + 1 + 4) = 50 bits.
    std::size_t t = 0;
    for (; t + 1 < tokens.size(); t += 2) {
        const Bits first = token_bits[tokens[t]];
        const Bits second = token_bits[tokens[t + 1]];
        bits.put(first.value | std::uint64_t{second.value} << first.count, first.count + second.count);
    }
    if (t < tokens.size()) bits.put(token_bits[tokens[t]].value, token_bits[tokens[t]].count);
    bits.put(codes[end_of_block], lengths[end_of_block]);
}

}  // namespace

std::span<const unsigned char> RunDeflater::deflate(std::span<const unsigned char> bytes, const DeflatePlanes& planes) {
    const std::size_t row = planes.row <= longest_row ? planes.row : 0;
    const std::size_t plane_count = std::max<std::size_t>(planes.count, 1);
    const std::size_t plane_size = bytes.size() / plane_count;
    // The buffers only grow: shrinking and growing again would clear them each time.
    if (tokens_.size() < bytes.size()) tokens_.resize(bytes.size());
    // The stream's bytes are at most: header, for each plane its codes (or its stored
    // blocks' headers) and two bytes for each byte (no code is longer than 15 bits; a
    // match's 25 bits stand for at least three bytes), the checksum, and the
    // writer's eight bytes stored at a time.
    if (const std::size_t most = 2 + plane_count * 1024 + 2 * bytes.size() + 4 + 8; stream_.size() < most) stream_.resize(most);
    // The zlib header: deflate with a 32 KiB window, the fastest level's flag.
    stream_[0] = 0x78;
    stream_[1] = 0x01;
    BitWriter bits(stream_.data() + 2);
    // Neighbouring planes alike, stored or coded, go together; the last plane takes
    // the bytes that do not divide among them.
    for (std::size_t first = 0; first < plane_count;) {
        const bool stored = (planes.stored >> first) & 1u;
        std::size_t end = first + 1;
        while (end < plane_count && (((planes.stored >> end) & 1u) != 0) == stored) ++end;
        const std::size_t from = first * plane_size;
        const std::size_t to = end == plane_count ? bytes.size() : end * plane_size;
        const bool last = end == plane_count;
        if (stored) {
            put_stored_blocks(bytes.subspan(from, to - from), last, bits);
        } else {
            put_coded_block(bytes.subspan(from, to - from), row, last, marks_, tokens_.data(), bits);
        }
        first = end;
    }
    unsigned char* end = bits.finish();
    const std::uint32_t check = adler32(bytes);
    for (int shift = 24; shift >= 0; shift -= 8) *end++ = static_cast<unsigned char>(check >> shift);
    return {stream_.data(), end};
}

}  // namespace ozone
