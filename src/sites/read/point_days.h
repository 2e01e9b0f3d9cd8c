// SPDX-License-Identifier: Apache-2.0
// The days of one grid file, kept at just the grid points the sites need.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "io/text_file.h"
#include "series/day_placement.h"
#include "sites/read/site_points.h"

namespace ozone {

// An allocator that leaves new values unset. Every slot of a kept day is written
// before anything reads it, and the store is hundreds of megabytes: zeroing it first
// cost a pass over all of it. Fresh pages come zeroed from the system anyway.
template <typename Value>
struct UnsetAllocator : std::allocator<Value> {
    UnsetAllocator() = default;
    template <typename Other>
    explicit UnsetAllocator(const UnsetAllocator<Other>&) noexcept {}
    template <typename Other>
    struct rebind {
        using other = UnsetAllocator<Other>;
    };
    template <typename Other>
    void construct(Other* at) noexcept {
        ::new (static_cast<void*>(at)) Other;
    }
};

// Grid days in file order: the date of each and its raw values at the points of a
// SitePoints. Raw values are three-column integers, -99 to 999, so 16 bits hold them.
class PointDays {
public:
    explicit PointDays(std::size_t point_count) : point_count_(point_count), group_(point_count * group_days) {}

    // Room for about `days` days, so that the store does not move as it grows.
    void reserve(std::size_t days);

    // A day is stored while it is read: its values first, point by point, then its
    // date, which keeps it. Values of a day that is not kept are overwritten by the next.
    void start_day();
    // The day being read, its values point after point by dense number.
    std::int16_t* day_values() { return next_day_; }
    void set_value(std::size_t point, std::int16_t raw) { next_day_[point] = raw; }
    void keep_day(const PlacedDate& date) {
        if (dates_.size() % tile_days == 0) {
            consecutive_.push_back(1);
        } else if (date.index != dates_.back().index + 1) {
            consecutive_.back() = 0;
        }
        dates_.push_back(date);
        if (dates_.size() % group_days == 0) store_group(group_days);
    }
    // Stores the days kept since the last group of 8: done when a reading stops.
    void store_kept() { store_group(dates_.size() % group_days); }

    std::size_t size() const { return dates_.size(); }
    const PlacedDate& date(std::size_t row) const { return dates_[row]; }
    std::int16_t raw(std::size_t row, std::size_t point) const { return values_[offset(row, point)]; }

    // Tiles of 64 days, point by point within a tile: a site reads a few points over
    // all days, and they stay in cache.
    static constexpr std::size_t tile_days = 64;
    // The values of `point` from day `first_row` (a multiple of tile_days) to the end
    // of its tile, one after another.
    const std::int16_t* tile_values(std::size_t first_row, std::size_t point) const { return values_.data() + offset(first_row, point); }
    // Whether the days of the tile from `first_row` (a multiple of tile_days) are dated
    // one day after another, as the days of a file in order are.
    bool consecutive_dates(std::size_t first_row) const { return consecutive_[first_row / tile_days] != 0; }

private:
    // Days are read into groups of 8, each day's values one point after another, so
    // that a row's points go in one after another too. Each point's 8 days then go
    // into its tile in one piece: the reader stored a day's value of each point in a
    // cache line of its own, and the lines of thousands of points did not stay in the
    // nearest cache.
    static constexpr std::size_t group_days = 8;
    void store_group(std::size_t days);
    std::size_t offset(std::size_t row, std::size_t point) const {
        return (row / tile_days) * tile_days * point_count_ + point * tile_days + row % tile_days;
    }

    std::size_t point_count_;
    std::vector<PlacedDate> dates_;
    std::vector<std::uint8_t> consecutive_;  // by tile
    std::vector<std::int16_t, UnsetAllocator<std::int16_t>> values_;
    std::vector<std::int16_t> group_;   // the group being read, day after day
    std::int16_t* next_day_ = nullptr;  // the first point's value of the day being read
};

// How read_point_days ended.
enum class ReadEnd {
    end_of_file,
    at_stop,  // exactly `stop` bytes in, at the end of a day
};

// Reads the grid days of `file` into `days`, converting only the points of `points`,
// until the end of the file, or until exactly `stop` bytes have been read at the end
// of a day (then the same call with no stop goes on from there). Days that cannot be
// placed are skipped, each with a warning added to `warnings`. Throws RunFailure as the series program does. `size` (bytes,
// 0 when unknown) is what the store is sized for.
ReadEnd read_point_days(InputFile& file, std::size_t size, FileRole role, const SitePoints& points, PointDays& days,
                        std::vector<std::string>& warnings, std::uint64_t stop = std::numeric_limits<std::uint64_t>::max());

}  // namespace ozone
