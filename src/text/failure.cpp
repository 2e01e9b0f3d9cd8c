// SPDX-License-Identifier: Apache-2.0
// Diagnostics of the failures that end the run, built in one place.
#include "text/failure.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "text/utf8.h"

namespace ozone {
namespace {

// A function-local static, so the name exists from the first call and reads as empty until
// set_program_name assigns it.
std::string& current_program_name() {
    static std::string name;
    return name;
}

// Printable ASCII only, space through tilde; a single byte at 0x80 or above is never printable.
bool is_printable(char c) { return c >= ' ' && c <= '~'; }

// The line's characters: one per byte, or with UTF-8 text one per character.
std::vector<std::string_view> characters_of(const TextPosition& where) {
    std::vector<std::string_view> characters;
    const std::string_view line = where.line;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t length = 1;
        // With UTF-8 text a character takes every following byte that starts_character rejects, so
        // a two-byte character stays one view; otherwise each byte stands alone. The views point
        // into where.line, which must outlive the result.
        if (where.utf8) {
            while (i + length < line.size() && !starts_character(line[i + length])) ++length;
        }
        characters.push_back(line.substr(i, length));
        i += length;
    }
    return characters;
}

// A character as it may stand in a diagnostic: controls (C1 ones too) are not shown.
bool is_shown(std::string_view character) {
    // A lone byte is shown only when printable; a longer character is shown unless it is 0xC2
    // followed by a byte below 0xA0, which in UTF-8 encodes a C1 control (U+0080 to U+009F).
    if (character.size() == 1) return is_printable(character[0]);
    return !(character.size() == 2 && character[0] == '\xC2' && static_cast<unsigned char>(character[1]) < 0xA0);
}

std::string describe_character(std::string_view character) {
    if (!character.empty() && is_shown(character)) return "'" + std::string(character) + "'";
    char text[16];
    // An empty view is described as byte 0x20; a control is named by its first byte, so a tab
    // reads "byte 0x09".
    std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(static_cast<unsigned char>(character.empty() ? ' ' : character[0])));
    return text;
}

// Where the faulty character stands in the line as given.
std::size_t given_index(const TextPosition& where, std::int64_t column) {
    // Columns before where.first_column clamp to index 0; with first_column 41, column 150 gives
    // index 109.
    return static_cast<std::size_t>(std::max<std::int64_t>(0, column - where.first_column));
}

// The first character shown: the line's start, or for a part of a long line, some
// way before the fault.
std::size_t first_shown(const TextPosition& where, std::int64_t column) {
    // A whole line starts at its first character however long it is; a part starts shown_context
    // characters before the fault, so index 109 starts at 49, and an index of 60 or less starts at
    // 0.
    if (where.first_column == 1) return 0;
    const std::size_t index = given_index(where, column);
    return index > shown_context ? index - shown_context : 0;
}

// The line as shown under the message: one column per character, so that the
// marker stands under the faulty character even when the line holds control bytes.
// A part of a long line begins with "... ".
std::string shown_line(const TextPosition& where, std::int64_t column) {
    const std::vector<std::string_view> characters = characters_of(where);
    const std::size_t first = first_shown(where, column);
    // The shown text stops shown_context characters past the fault or at the line's end; with
    // index 4 on a 200-character line, characters 0 to 63 are shown, then " ...".
    const std::size_t shown = std::min(characters.size(), given_index(where, column) + shown_context);
    std::string text = where.first_column > 1 ? "... " : "";
    for (std::size_t i = first; i < shown; ++i) {
        if (is_shown(characters[i])) {
            text += characters[i];
        } else {
            // A control becomes one '?', keeping one column per character so the marker below
            // stays aligned.
            text += '?';
        }
    }
    if (shown < characters.size()) text += " ...";
    return text;
}

// The marker's place under the shown line.
std::size_t marker_index(const TextPosition& where, std::int64_t column) {
    // The 4 skips the "... " a part begins with; index 109 with first 49 puts the marker at 64.
    return given_index(where, column) - first_shown(where, column) + (where.first_column > 1 ? 4 : 0);
}

}  // namespace

void set_program_name(std::string_view name) { current_program_name() = name; }
const std::string& program_name() { return current_program_name(); }

RunFailure field_failure(const TextPosition& where, std::int64_t column, FieldError error) {
    const std::size_t index = given_index(where, column);
    const std::vector<std::string_view> characters = characters_of(where);
    // A column past the line's last character, as when the line ends too soon, is described as a
    // blank.
    const std::string_view faulty = index < characters.size() ? characters[index] : " ";
    std::string what;
    // Every error but too_large ends with the invalid-character status; FieldError::none leaves
    // `what` empty.
    int status = exit_status::invalid_character;
    switch (error) {
        case FieldError::invalid_character: what = "invalid character " + describe_character(faulty); break;
        case FieldError::exponent_without_digits: what = "exponent " + describe_character(faulty) + " without digits"; break;
        case FieldError::too_large:
            what = "value too large";
            status = exit_status::value_too_large;
            break;
        case FieldError::quote: what = "quote " + describe_character(faulty) + " where a number is expected"; break;
        case FieldError::zero_repeat_count: what = "repeat count of zero"; break;
        case FieldError::none: break;
    }

    return located_failure(status, where, column, what);
}

RunFailure located_failure(int status, const TextPosition& where, std::int64_t column, std::string_view what) {
    const std::size_t index = marker_index(where, column);
    // The reported column is the caller's column, not the marker's place; the shown line and the
    // caret line both get a two-space indent, so the caret's offset still matches.
    std::string message = program_name() + ": " + std::string(what) + " in " + std::string(where.file_name) + ", line " +
                          std::to_string(where.line_number) + ", column " + std::to_string(column) + ", while " + std::string(where.activity) + ":\n";
    message += "  " + shown_line(where, column) + "\n";
    message += "  " + std::string(index, ' ') + "^\n";
    return {status, message};
}

RunFailure file_failure(std::string_view file_name, std::string_view action, int error_number) {
    // EISDIR has its own status and wording; any other errno number is explained by strerror.
    const int status = error_number == EISDIR ? exit_status::is_directory : exit_status::file_failure;
    const std::string reason = error_number == EISDIR ? "a directory stands under that name" : std::strerror(error_number);
    return {status, program_name() + ": cannot " + std::string(action) + " " + std::string(file_name) + ": " + reason + "\n"};
}

RunFailure write_failure(std::string_view file_name, std::string_view reason) {
    return run_failure(exit_status::file_failure, "cannot write " + std::string(file_name) + ": " + std::string(reason));
}

RunFailure same_file_failure(std::string_view output, std::string_view other, std::string_view outcome) {
    return write_failure(output, "it is the same file as " + std::string(other) + "; " + std::string(outcome));
}

RunFailure continued_failure(RunFailure failure, std::string_view more) {
    // The trailing newline is dropped so `more` continues the same sentence on the same line, and
    // one newline ends it again.
    if (failure.diagnostic.ends_with('\n')) failure.diagnostic.pop_back();
    failure.diagnostic += std::string(more) + "\n";
    return failure;
}

RunFailure run_failure(int status, std::string_view message) { return {status, diagnostic_line(message)}; }

std::string diagnostic_line(std::string_view message) { return program_name() + ": " + std::string(message) + "\n"; }

std::string warning_line(std::string_view message) { return diagnostic_line("warning: " + std::string(message)); }

RunFailure input_ended(const TextPosition& where) {
    // Unlike located_failure, no line or marker is shown, only the file and the activity.
    return {exit_status::input_ended,
            program_name() + ": " + std::string(where.file_name) + " ended before every value was read, while " + std::string(where.activity) + "\n"};
}

}  // namespace ozone
