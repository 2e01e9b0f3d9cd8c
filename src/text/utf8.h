// SPDX-License-Identifier: Apache-2.0
// UTF-8 text as people read it: which byte strings are UTF-8, and where characters begin.
#pragma once

#include <string_view>

namespace ozone {

inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Whether `text` is UTF-8: no overlong forms, surrogates, or code points beyond Unicode.
bool is_valid_utf8(std::string_view text);

// Whether `byte` begins a character (it is no continuation byte).
constexpr bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The number of characters in valid UTF-8 `text`.
constexpr std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) count += starts_character(byte) ? 1u : 0u;
    return count;
}

}  // namespace ozone
