// SPDX-License-Identifier: Apache-2.0
// Fixed-column records: a line's text from its fields, and its fields from its text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "text/failure.h"
#include "text/layout.h"

namespace ozone {

// The record's text without line end: fields by the layout, blanks where nothing
// was written, ending at the rightmost column written.
std::string format_record(Layout layout, std::span<const FieldValue> values);

// Takes the fields of the line `where.line` into `values` (one per field item).
// Columns past the end of the line read as blanks. An invalid character throws
// RunFailure with status 4, a value beyond single precision with status 8, both
// placed at `where`.
void parse_record(const TextPosition& where, Layout layout, std::span<FieldValue> values);

}  // namespace ozone
