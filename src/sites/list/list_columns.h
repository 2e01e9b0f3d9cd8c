// SPDX-License-Identifier: Apache-2.0
// The site list's columns: found by their headers, in any letter case and with
// units, and the rows that do not fit them.
#pragma once

#include <cstddef>
#include <string>

#include "sites/list/site_list.h"
#include "text/csv_rows.h"

namespace ozone {

// The columns the list needs, by their place in a row.
struct Columns {
    std::size_t name;
    std::size_t lat;
    std::size_t lon;
};

// Why a header of one column, which holds a ';' or a tab, is no list header; empty
// where that is not so.
std::string other_separator_problem(const CsvRow& header);

// The name, latitude and longitude columns of `header`, by `shape`'s headers where
// it names them; throws RunFailure (status 4) naming what is missing.
Columns find_columns(const CsvRow& header, const ListText& list, const ListShape& shape);

// The failure of a row with more fields than the header, with a hint at decimal
// commas where the row goes on in whole numbers from its latitude.
RunFailure surplus_fields(const CsvRow& row, std::size_t header_size, const Columns& columns, const ListText& list);

// The row's field at `index`; throws RunFailure where the row ends before it.
const CsvField& field_of(const CsvRow& row, std::size_t index, const char* what, const ListText& list);

}  // namespace ozone
