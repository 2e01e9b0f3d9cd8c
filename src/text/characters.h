// SPDX-License-Identifier: Apache-2.0
// Character classes and case of ASCII text, whatever the locale says.
#pragma once

#include <string>
#include <string_view>

namespace ozone {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lower_case(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = lower(c);
    return lowered;
}

// `text` without the blanks and tabs at either end.
constexpr std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// A text from an input as a message quotes it: each control character (C0 and DEL)
// as '?', as the lines under diagnostics show them, and a long one cut after
// `longest` bytes with "...".
inline std::string quoted_text(std::string_view text, std::size_t longest = 60) {
    std::string shown(text.substr(0, longest));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text.size() > longest ? shown + "..." : shown;
}

}  // namespace ozone
