// SPDX-License-Identifier: Apache-2.0
// How a failure ends the run: an exit status and the diagnostic that explains it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/field_parse.h"

namespace ozone {

namespace exit_status {
inline constexpr int success = 0;
inline constexpr int invalid_character = 4;
inline constexpr int site_without_grid_point = 4;  // a coordinate that is not a number, or far beyond the grid
inline constexpr int value_too_large = 8;
inline constexpr int is_directory = 8;
inline constexpr int file_failure = 12;
inline constexpr int input_ended = 12;
inline constexpr int usage = 2;      // an unknown argument or option
inline constexpr int bad_input = 4;  // a site list or a ground file that cannot be used
}  // namespace exit_status

// A diagnostic shows this many bytes of a long line before and after the fault.
inline constexpr std::size_t shown_context = 60;

// The name every diagnostic begins with; each program sets its own at start,
// before any other thread runs (empty until then).
void set_program_name(std::string_view name);
const std::string& program_name();

// Thrown wherever the run must end; the driver closes the files, writes `diagnostic`
// to standard error and exits with `status`.
struct RunFailure {
    int status;
    std::string diagnostic;
};

// Where a faulty character stands: the file, the line and the run's activity.
struct TextPosition {
    std::string_view file_name;
    long line_number;
    std::string_view line;  // the line's content, or the part of it around the fault
    std::string_view activity;
    std::int64_t first_column = 1;  // the column of line[0]
    bool utf8 = false;              // columns count UTF-8 characters, which are shown as they are
};

// The failure for a bad field or value: what is wrong, where, and the line with a
// marker under the column. `column` is 1-based.
RunFailure field_failure(const TextPosition& where, std::int64_t column, FieldError error);

// Any failure at a place in a text: `what` is wrong there, shown as field_failure does.
RunFailure located_failure(int status, const TextPosition& where, std::int64_t column, std::string_view what);

// Free-form input that ends before every value was read.
RunFailure input_ended(const TextPosition& where);

// A file that cannot be created, opened, read or written; `error_number` is errno.
RunFailure file_failure(std::string_view file_name, std::string_view action, int error_number);

// A file the run cannot write for `reason` ("another program shortened it").
RunFailure write_failure(std::string_view file_name, std::string_view reason);

// An output that is the same file as `other` (an input or another output); `outcome`
// says what the run wrote ("nothing written").
RunFailure same_file_failure(std::string_view output, std::string_view other, std::string_view outcome);

// Any other failure with `status`, said in one sentence.
RunFailure run_failure(int status, std::string_view message);

// The same failure, its sentence going on with `more` ("; putting ... failed too").
RunFailure continued_failure(RunFailure failure, std::string_view more);

// A diagnostic line: the program's name and `message`.
std::string diagnostic_line(std::string_view message);

// A warning line: the program's name, "warning:" and `message`.
std::string warning_line(std::string_view message);

}  // namespace ozone
