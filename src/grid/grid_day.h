// SPDX-License-Identifier: Apache-2.0
// One day of a grid file: its date and its 50 x 61 values, as read and as reals.
#pragma once

#include <sys/types.h>

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

#include "grid/grid.h"
#include "grid/grid_record_scan.h"
#include "grid/raw_values.h"
#include "io/text_file.h"
#include "text/layout.h"

namespace ozone {

struct GridDate {
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
};

// A grid file at least this large is read in parts at the same time: two in the
// series program, up to four parts of at least half this size for many sites.
inline constexpr std::uint64_t grid_split_size = 16 << 20;

// Where a part of a grid file that starts at `from` (a day boundary) and holds
// about `bytes` ends: the last day boundary within them if every record were as long
// as the file's first line; `from` when not one day fits, or the file has no line.
// Whether a day really starts there shows only when the part before gets there.
off_t part_end(int fd, off_t from, off_t bytes);

// The single grid-day buffer, reused for every day of every file.
struct GridDay {
    GridDate date;                                // from the day's 50th record
    std::array<std::int32_t, grid_points> raw{};  // day_raw: the integers as read
    std::array<float, grid_points> o3{};          // day_o3: raw + 1.0e-5
};

// Reads the next 50 records into `day`, every field through the general record
// reader; false at end of file, also when the file ends inside a day (that incomplete
// day is dropped). Rows are taken by position; the latitude field is checked but not
// used. The programs read through GridDayReader below: this is the reference the
// tests and the fuzz target hold it against, byte for byte.
bool read_grid_day(InputFile& file, GridDay& day);

// Reads grid days as read_grid_day does, checking every field of every record, but
// converts only the values at the wanted points (and the date): the values of other
// points in the buffer are left as they were. Records as real files hold them are
// taken apart in place; any other record goes through the general record reader.
class GridDayReader {
public:
    GridDayReader(InputFile& file, std::span<const GridPoint> wanted);

    bool read(GridDay& day) {
        return read_values(day.date, [&day](int position, std::int32_t raw) {
            day.raw[static_cast<std::size_t>(position)] = raw;
            day.o3[static_cast<std::size_t>(position)] = ozone_real(raw);
        });
    }

    using RowValues = std::array<std::int32_t, grid_cols>;
    // The same, handing the raw value of each wanted point to store(grid_position, raw)
    // instead of a buffer. The calls of an incomplete last day are made too. A row
    // read whole goes to store_row(row, values, wanted) at once when given: values[c - 1]
    // is column c's, and `wanted` has bit c - 1 set for each wanted column c.
    template <typename Store>
    bool read_values(GridDate& date, Store store) {
        return read_values(date, store, [&store](int row, const RowValues& values, std::uint64_t wanted) {
            for (std::uint64_t columns = wanted; columns != 0; columns &= columns - 1) {
                const int col = std::countr_zero(columns) + 1;
                store(grid_position(row, col), values[static_cast<std::size_t>(col - 1)]);
            }
        });
    }
    template <typename Store, typename StoreRow>
    bool read_values(GridDate& date, Store store, StoreRow store_row);

private:
    enum class Record { plain, parsed, end };
    // The next record: in place when plain (`plain` points at it until the file is
    // read again), or else its fields taken by the general record reader into fields_.
    Record next_record(const char*& plain) { return take_plain(plain) ? Record::plain : read_record(plain); }
    // The next record taken in place from the bytes already seen, when it is plain and
    // they hold it whole with its line end.
    bool take_plain(const char*& plain);
    // The next record once the bytes seen are used up, or it is not plain.
    Record read_record(const char*& plain);
    // The file told of the records taken in place, all at once; the bytes seen are
    // then forgotten, as the file may move them when it is read again.
    void tell_taken();
    std::int32_t field(std::size_t index) const { return std::get<std::int32_t>(fields_[index]); }

    InputFile& file_;
    std::string_view unseen_;  // the file's unread bytes when last asked, less those taken since
    std::size_t taken_bytes_ = 0;
    long taken_lines_ = 0;
    std::array<std::uint64_t, grid_rows + 1> wanted_columns_{};  // bit c - 1 set: column c of that row
    std::array<FieldValue, field_count(layouts::grid_record)> fields_;
    // From this many wanted points on, reading the whole row costs less.
    static constexpr int whole_row_reading = 16;
    std::array<bool, grid_rows + 1> read_whole_{};  // whether that row has so many
    RowValues row_values_{};
};

inline bool GridDayReader::take_plain(const char*& plain) {
    // The common case: exactly 263 columns, then CR LF or LF.
    if (unseen_.size() <= grid_record_width) return false;
    const char* record = unseen_.data();
    std::size_t length = 0;
    if (record[grid_record_width] == '\n') {
        length = grid_record_width + 1;
    } else if (unseen_.size() > grid_record_width + 1 && record[grid_record_width] == '\r' && record[grid_record_width + 1] == '\n') {
        length = grid_record_width + 2;
    }
    // The bytes seen stand in the file's buffer, which may always be read a little past them.
    if (length == 0 || !is_plain_grid_record(record)) return false;
    unseen_.remove_prefix(length);
    taken_bytes_ += length;
    ++taken_lines_;
    plain = record;
    return true;
}

template <typename Store, typename StoreRow>
bool GridDayReader::read_values(GridDate& date, Store store, StoreRow store_row) {
    // Told at the day's end, so that the file stands at a day's end between calls.
    struct TellTaken {
        GridDayReader& reader;
        ~TellTaken() { reader.tell_taken(); }
    } tell_taken_at_end{*this};
    for (int row = 1; row <= grid_rows; ++row) {
        const char* plain = nullptr;
        const Record record = next_record(plain);
        if (record == Record::end) return false;
        // The day's date is its 50th record's.
        if (record == Record::plain) {
            if (row == grid_rows) {
                date = {plain_integer(plain + year_offset, 4), plain_integer(plain + month_offset, 2), plain_integer(plain + day_offset, 2)};
            }
            // A row of which many points are wanted, as for many sites, is read whole,
            // four fields at a time.
            const std::uint64_t wanted = wanted_columns_[static_cast<std::size_t>(row)];
            if (read_whole_[static_cast<std::size_t>(row)] && plain_values(plain, row_values_)) {
                store_row(row, row_values_, wanted);
                continue;
            }
        } else if (row == grid_rows) {
            date = {field(0), field(1), field(2)};
        }
        for (std::uint64_t columns = wanted_columns_[static_cast<std::size_t>(row)]; columns != 0; columns &= columns - 1) {
            const int col = std::countr_zero(columns) + 1;
            store(grid_position(row, col),
                  record == Record::plain ? plain_integer(plain + value_offset(col), 3) : field(3 + static_cast<std::size_t>(col)));
        }
    }
    return true;
}

}  // namespace ozone
