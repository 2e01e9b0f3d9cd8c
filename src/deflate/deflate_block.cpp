// SPDX-License-Identifier: Apache-2.0
// Huffman codes made for each block's symbols, limited to deflate's lengths, and the
// blocks written with them.
#include "deflate/deflate_block.h"

#include <algorithm>

namespace ozone::deflate {
namespace {

constexpr int longest_code = 15;
constexpr int longest_length_code = 7;

// Code lengths of a Huffman code for these frequencies, none longer than
// `longest`: where the code grows longer, the frequencies are halved (kept above
// zero) and the code made again. At least two symbols get a code, so that every
// code is complete, as inflaters require. The work is on the symbols used alone: a
// small chunk's block uses few of them, and it is made for every chunk.
template <std::size_t Size>
std::array<std::uint8_t, Size> code_lengths(std::array<std::uint32_t, Size> frequencies, int longest) {
    // The symbols used.
    std::array<std::uint32_t, Size> used;
    std::size_t used_count = 0;
    for (std::size_t s = 0; s < Size; ++s) {
        used[used_count] = static_cast<std::uint32_t>(s);
        used_count += static_cast<std::size_t>(frequencies[s] > 0);
    }
    for (std::size_t s = 0; s < Size && used_count < 2; ++s) {
        if (frequencies[s] == 0) {
            frequencies[s] = 1;
            used[used_count++] = static_cast<std::uint32_t>(s);
        }
    }
    for (;;) {
        // Huffman's merging with two queues: the symbols by weight, and the merged
        // nodes, which are made in order of weight. Nodes 0 .. used_count-1 are the
        // symbols by weight; merged nodes follow, each after its children.
        // Sorted as numbers that hold the weight above the symbol: no comparison loads
        // the weights.
        std::array<std::uint64_t, Size> keys;
        for (std::size_t i = 0; i < used_count; ++i) keys[i] = std::uint64_t{frequencies[used[i]]} << 32 | used[i];
        std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(used_count));
        std::array<std::uint32_t, Size> leaves;
        std::array<std::uint64_t, 2 * Size> weight;
        for (std::size_t i = 0; i < used_count; ++i) {
            leaves[i] = static_cast<std::uint32_t>(keys[i]);
            weight[i] = keys[i] >> 32;
        }
        std::array<std::uint32_t, 2 * Size> parent;
        std::uint32_t next_leaf = 0;
        const auto leaf_count = static_cast<std::uint32_t>(used_count);
        std::uint32_t next_merged = leaf_count;
        std::uint32_t merged_end = leaf_count;
        // The lighter of the two queues' fronts, the leaf where they weigh the same.
        const auto lightest = [&] {
            if (next_leaf < leaf_count && (next_merged == merged_end || weight[next_leaf] <= weight[next_merged])) return next_leaf++;
            return next_merged++;
        };
        for (std::size_t merges = 1; merges < used_count; ++merges) {
            const std::uint32_t first = lightest();
            const std::uint32_t second = lightest();
            weight[merged_end] = weight[first] + weight[second];
            parent[first] = merged_end;
            parent[second] = merged_end;
            ++merged_end;
        }
        // Depths from the root, the last merged node, down.
        std::array<int, 2 * Size> depth;
        depth[merged_end - 1] = 0;
        for (std::uint32_t node = merged_end - 1; node-- > leaf_count;) depth[node] = depth[parent[node]] + 1;
        std::array<std::uint8_t, Size> lengths{};
        bool fits = true;
        for (std::uint32_t i = 0; i < leaf_count; ++i) {
            const int length = depth[parent[i]] + 1;
            fits = fits && length <= longest;
            lengths[leaves[i]] = static_cast<std::uint8_t>(std::min(length, 255));
        }
        if (fits) return lengths;
        for (std::size_t i = 0; i < used_count; ++i) frequencies[used[i]] = std::max<std::uint32_t>(frequencies[used[i]] / 2, 1);
    }
}

// Each byte with its bits in reverse order.
constexpr std::array<std::uint8_t, 256> reversed_bytes = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) reversed |= ((byte >> bit) & 1u) << (7 - bit);
        table[byte] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}();

// The canonical code of each length, its bits reversed for sending.
template <std::size_t Size>
std::array<std::uint16_t, Size> canonical_codes(const std::array<std::uint8_t, Size>& lengths) {
    std::array<std::uint16_t, longest_code + 2> count{};
    // Most symbols of a small block have no code: counting them all on one counter
    // would chain every count to the one before.
    for (const std::uint8_t length : lengths) {
        if (length != 0) ++count[length];
    }
    std::array<std::uint16_t, longest_code + 2> next{};
    for (int bits = 1, code = 0; bits <= longest_code; ++bits) {
        code = (code + count[static_cast<std::size_t>(bits - 1)]) << 1;
        next[static_cast<std::size_t>(bits)] = static_cast<std::uint16_t>(code);
    }
    std::array<std::uint16_t, Size> codes{};
    for (std::size_t s = 0; s < Size; ++s) {
        const int length = lengths[s];
        if (length == 0) continue;
        const std::uint32_t code = next[static_cast<std::size_t>(length)]++;
        const std::uint32_t reversed = static_cast<std::uint32_t>(reversed_bytes[code & 0xff]) << 8 | reversed_bytes[code >> 8];
        codes[s] = static_cast<std::uint16_t>(reversed >> (16 - length));
    }
    return codes;
}
// A distance's code and its extra bits.
struct DistanceCode {
    std::uint8_t symbol;
    std::uint8_t extra_bits;
    std::uint16_t extra;
};

constexpr DistanceCode distance_code(std::size_t distance) {
    constexpr std::array<int, 13> base = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65};
    std::size_t c = 0;
    while (static_cast<std::size_t>(base[c + 1]) <= distance) ++c;
    const auto extra_bits = static_cast<std::uint8_t>(c < 4 ? 0 : c / 2 - 1);
    return {static_cast<std::uint8_t>(c), extra_bits, static_cast<std::uint16_t>(distance - static_cast<std::size_t>(base[c]))};
}
// The code lengths of both codes as deflate sends them: one sequence, with
// repeats of the length before (16) and runs of zeros (17, 18) folded.
struct LengthSymbol {
    std::uint8_t symbol;
    std::uint8_t extra;
};

// Both codes' lengths: at most every literal and length symbol and deflate's 30
// distance symbols. Kept on the stack, as a block is made for every chunk.
constexpr std::size_t most_code_lengths = literal_length_symbols + 30;

struct FoldedLengths {
    std::array<LengthSymbol, most_code_lengths> symbols;
    std::size_t count = 0;
    void push_back(LengthSymbol symbol) { symbols[count++] = symbol; }
    std::span<const LengthSymbol> all() const { return {symbols.data(), count}; }
};

FoldedLengths folded_lengths(std::span<const std::uint8_t> lengths) {
    FoldedLengths folded;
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
}  // namespace

void put_block(std::span<const Token> tokens, TokenCounts counts, std::size_t row, bool last, BitWriter& bits) {
    std::array<std::uint32_t, literal_length_symbols>& frequencies = counts.symbols;
    frequencies[end_of_block] = 1;

    const std::array<std::uint8_t, literal_length_symbols> lengths = code_lengths(frequencies, longest_code);
    const std::array<std::uint16_t, literal_length_symbols> codes = canonical_codes(lengths);
    // Two distances: 1 (code 0) and the row's, each a code of one bit. Without a row
    // the second is code 1, unused: two codes keep the distance code complete.
    const DistanceCode row_distance = row > 1 ? distance_code(row) : DistanceCode{1, 0, 0};
    const std::size_t distance_symbols = row_distance.symbol + 1u;
    std::size_t sent_lengths = literal_length_symbols;
    while (sent_lengths > 257 && lengths[sent_lengths - 1] == 0) --sent_lengths;
    std::array<std::uint8_t, most_code_lengths> all_lengths{};
    std::copy_n(lengths.begin(), sent_lengths, all_lengths.begin());
    all_lengths[sent_lengths] = 1;
    all_lengths[sent_lengths + distance_symbols - 1] = 1;
    const FoldedLengths folded = folded_lengths(std::span(all_lengths).first(sent_lengths + distance_symbols));
    std::array<std::uint32_t, 19> length_frequencies{};
    for (const LengthSymbol& s : folded.all()) ++length_frequencies[s.symbol];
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
    // Only the kinds of token a block may hold are filled in: row matches only with
    // a row.
    std::array<Bits, token_kinds> token_bits;
    for (std::size_t byte = 0; byte < 256; ++byte) token_bits[byte] = {codes[byte], lengths[byte]};
    const bool rows = row > 1;
    for (std::size_t length = shortest_match; length <= longest_match; ++length) {
        const LengthCode code = length_codes[length];
        const int bits_of_code = lengths[code.symbol];
        // A length without code stands in no token of the block.
        if (bits_of_code == 0) continue;
        const std::uint32_t length_bits = codes[code.symbol] | std::uint32_t{code.extra} << bits_of_code;
        const int length_count = bits_of_code + code.extra_bits;
        token_bits[256 + length] = {length_bits, length_count + 1};
        if (rows) {
            const std::uint32_t row_bits = 1u | std::uint32_t{row_distance.extra} << 1;
            token_bits[row_matches + length] = {length_bits | row_bits << length_count, length_count + 1 + row_distance.extra_bits};
        }
    }

    bits.put(last ? 1 : 0, 1);
    bits.put(2, 2);  // with codes of its own
    bits.put(static_cast<std::uint32_t>(sent_lengths - 257), 5);
    bits.put(static_cast<std::uint32_t>(distance_symbols - 1), 5);
    bits.put(static_cast<std::uint32_t>(sent_length_codes - 4), 4);
    for (std::size_t i = 0; i < sent_length_codes; ++i) bits.put(length_code_lengths[length_code_order[i]], 3);
    constexpr std::array<int, 19> length_extra_bits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    for (const LengthSymbol& s : folded.all()) {
        bits.put(length_code_codes[s.symbol], length_code_lengths[s.symbol]);
        if (length_extra_bits[s.symbol] > 0) bits.put(s.extra, length_extra_bits[s.symbol]);
    }
    // Two pieces at a time: at most 2 * (15 + 5 + 1 + 4) = 50 bits. The writer is
    // copied into a local for the loop: its bytes may alias anything that lives in
    // memory, so a writer reached by reference is stored and loaded again at every
    // piece, while a local one stays in registers.
    BitWriter local = bits;
    std::size_t t = 0;
    for (; t + 1 < tokens.size(); t += 2) {
        const Bits first = token_bits[tokens[t]];
        const Bits second = token_bits[tokens[t + 1]];
        local.put(first.value | std::uint64_t{second.value} << first.count, first.count + second.count);
    }
    if (t < tokens.size()) local.put(token_bits[tokens[t]].value, token_bits[tokens[t]].count);
    local.put(codes[end_of_block], lengths[end_of_block]);
    bits = local;
}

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

ZlibStream::ZlibStream(std::vector<unsigned char>& room, std::size_t most) : room_(room), bits_(nullptr) {
    // The header, the blocks, the checksum, and the writer's eight bytes stored at a time.
    if (room_.size() < 2 + most + 4 + 8) room_.resize(2 + most + 4 + 8);
    // Deflate with a 32 KiB window, the fastest level's flag.
    room_[0] = 0x78;
    room_[1] = 0x01;
    bits_ = BitWriter(room_.data() + 2);
}

std::span<const unsigned char> ZlibStream::finish(std::uint32_t adler32) {
    unsigned char* end = bits_.finish();
    for (int shift = 24; shift >= 0; shift -= 8) *end++ = static_cast<unsigned char>(adler32 >> shift);
    return {room_.data(), end};
}

}  // namespace ozone::deflate
