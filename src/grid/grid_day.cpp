// SPDX-License-Identifier: Apache-2.0
// Reading grid days record by record through the record layer.
#include "grid/grid_day.h"

#include <cstring>

#include "io/record_file.h"
#include "io/system.h"
#include "text/record.h"

namespace ozone {

// Reads the file's first line from offset 0, whatever `from` is; a first line longer than 4096
// bytes gives `from`.
off_t part_end(int fd, off_t from, off_t bytes) {
    std::array<char, 4096> head;
    const ssize_t got = sys::pread(fd, head.data(), head.size(), 0);
    if (got <= 0) return from;
    const void* line_end = std::memchr(head.data(), '\n', static_cast<std::size_t>(got));
    if (line_end == nullptr) return from;
    // One day is 50 lines of the first line's length, LF included: a 264-byte line gives 13200, so
    // 30000 bytes end at from + 26400.
    const off_t day = grid_rows * (static_cast<const char*>(line_end) - head.data() + 1);
    return from + bytes / day * day;
}

bool read_grid_day(InputFile& file, GridDay& day) {
    constexpr std::size_t first_value = 4;  // after year, month, day and latitude
    std::array<FieldValue, field_count(layouts::grid_record)> fields;
    for (int row = 1; row <= grid_rows; ++row) {
        if (!read_record(file, layouts::grid_record, fields)) return false;
        // Rewritten on every row, so the 50th record's date is the one kept.
        day.date = {std::get<std::int32_t>(fields[0]), std::get<std::int32_t>(fields[1]), std::get<std::int32_t>(fields[2])};
        for (int col = 1; col <= grid_cols; ++col) {
            day.raw[static_cast<std::size_t>(grid_position(row, col))] =
                std::get<std::int32_t>(fields[first_value + static_cast<std::size_t>(col - 1)]);
        }
    }
    // Reals are made only once all 50 rows are read, so a day cut short leaves o3 as it was.
    for (std::size_t i = 0; i < day.o3.size(); ++i) day.o3[i] = ozone_real(day.raw[i]);
    return true;
}

GridDayReader::GridDayReader(InputFile& file, std::span<const GridPoint> wanted) : file_(file) {
    // Indexed by row 1..50 directly, slot 0 unused; all 61 columns fit one 64-bit word, and a
    // repeated point sets the same bit.
    for (const GridPoint& point : wanted) wanted_columns_[static_cast<std::size_t>(point.row)] |= std::uint64_t{1} << (point.col - 1);
    for (std::size_t row = 0; row < read_whole_.size(); ++row) read_whole_[row] = std::popcount(wanted_columns_[row]) >= whole_row_reading;
}

void GridDayReader::tell_taken() {
    if (taken_lines_ != 0) file_.consume_lines(taken_bytes_, taken_lines_);
    taken_bytes_ = 0;
    taken_lines_ = 0;
    unseen_ = {};
}

GridDayReader::Record GridDayReader::read_record(const char*& plain) {
    // Told first, as the window may move the bytes unseen_ pointed into.
    tell_taken();
    // At least one record with CR LF, when the file holds it, and usually many.
    unseen_ = file_.window(grid_record_width + 2);
    if (unseen_.empty()) return Record::end;
    if (take_plain(plain)) return Record::plain;
    // Forgotten before next_line, which may move the buffer too.
    unseen_ = {};
    const std::optional<std::string_view> line = file_.next_line();
    if (!line) return Record::end;
    // A plain record the window could not show whole with its line end, such as a last line
    // without one, is still taken in place.
    if (line->size() >= grid_record_width && is_plain_grid_record(line->data())) {
        plain = line->data();
        return Record::plain;
    }
    parse_record(file_.position(*line), layouts::grid_record, fields_);
    return Record::parsed;
}

}  // namespace ozone
