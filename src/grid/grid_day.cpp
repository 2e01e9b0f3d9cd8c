// SPDX-License-Identifier: Apache-2.0
// Reading grid days record by record through the record layer.
#include "grid/grid_day.h"

#include <cstring>

#include "io/record_file.h"
#include "io/system.h"
#include "text/record.h"

namespace ozone {

off_t part_end(int fd, off_t from, off_t bytes) {
    std::array<char, 4096> head;
    const ssize_t got = sys::pread(fd, head.data(), head.size(), 0);
    if (got <= 0) return from;
    const void* line_end = std::memchr(head.data(), '\n', static_cast<std::size_t>(got));
    if (line_end == nullptr) return from;
    const off_t day = grid_rows * (static_cast<const char*>(line_end) - head.data() + 1);
    return from + bytes / day * day;
}

bool read_grid_day(InputFile& file, GridDay& day) {
    constexpr std::size_t first_value = 4;  // after year, month, day and latitude
    std::array<FieldValue, field_count(layouts::grid_record)> fields;
    for (int row = 1; row <= grid_rows; ++row) {
        if (!read_record(file, layouts::grid_record, fields)) return false;
        day.date = {std::get<std::int32_t>(fields[0]), std::get<std::int32_t>(fields[1]), std::get<std::int32_t>(fields[2])};
        for (int col = 1; col <= grid_cols; ++col) {
            day.raw[static_cast<std::size_t>(grid_position(row, col))] =
                std::get<std::int32_t>(fields[first_value + static_cast<std::size_t>(col - 1)]);
        }
    }
    for (std::size_t i = 0; i < day.o3.size(); ++i) day.o3[i] = ozone_real(day.raw[i]);
    return true;
}

GridDayReader::GridDayReader(InputFile& file, std::span<const GridPoint> wanted) : file_(file) {
    for (const GridPoint& point : wanted) wanted_columns_[static_cast<std::size_t>(point.row)] |= std::uint64_t{1} << (point.col - 1);
    for (std::size_t row = 0; row < read_whole_.size(); ++row) read_whole_[row] = std::popcount(wanted_columns_[row]) >= whole_row_reading;
}

GridDayReader::Record GridDayReader::next_record(const char*& plain) {
    // The common case: a plain record of exactly 263 columns, then CR LF or LF.
    constexpr std::size_t crlf_record = grid_record_width + 2;
    const std::string_view bytes = file_.window(crlf_record);
    if (bytes.empty()) return Record::end;
    if (bytes.size() > grid_record_width && is_plain_grid_record(bytes.data())) {
        std::size_t length = 0;
        if (bytes[grid_record_width] == '\n') {
            length = grid_record_width + 1;
        } else if (bytes.size() >= crlf_record && bytes[grid_record_width] == '\r' && bytes[grid_record_width + 1] == '\n') {
            length = crlf_record;
        }
        if (length != 0) {
            plain = bytes.data();
            file_.consume_line(length);
            return Record::plain;
        }
    }
    const std::optional<std::string_view> line = file_.next_line();
    if (!line) return Record::end;
    if (line->size() >= grid_record_width && is_plain_grid_record(line->data())) {
        plain = line->data();
        return Record::plain;
    }
    parse_record(file_.position(*line), layouts::grid_record, fields_);
    return Record::parsed;
}

}  // namespace ozone
