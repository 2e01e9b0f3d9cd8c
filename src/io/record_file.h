// SPDX-License-Identifier: Apache-2.0
// Fixed-column records and plain text lines, written and read through the program's
// files and the console.
#pragma once

#include <span>
#include <string_view>

#include "io/console.h"
#include "io/text_file.h"
#include "text/layout.h"

namespace ozone {

void write_record(OutputFile& file, Layout layout, std::span<const FieldValue> values);

// Reads the next line into `values` (one per field item); false at end of file.
// Throws as parse_record does.
bool read_record(InputFile& file, Layout layout, std::span<FieldValue> values);

// A plain text line: to a file with one blank in front, to the console as it is.
void write_text_line(OutputFile& file, std::string_view text);
void write_text_line(Console& console, std::string_view text);

}  // namespace ozone
