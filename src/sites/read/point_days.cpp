// SPDX-License-Identifier: Apache-2.0
// Reading a grid file once for all sites.
#include "sites/read/point_days.h"

#include <cstring>

#include "grid/grid_record_scan.h"

namespace ozone {

void PointDays::start_day() {
    const std::size_t row = dates_.size();
    const std::size_t tiles_needed = row / tile_days + 1;
    if (values_.size() < tiles_needed * tile_days * point_count_) values_.resize(tiles_needed * tile_days * point_count_);
    next_day_ = group_.data() + row % group_days;
}

void PointDays::store_group(std::size_t days) {
    if (days == 0) return;
    const std::size_t first = dates_.size() - days;
    const std::int16_t* from = group_.data();
    std::int16_t* to = values_.data() + offset(first, 0);
    if (days == group_days) {
        // A whole group, each point's days in one copy of a fixed size.
        for (std::size_t p = 0; p < point_count_; ++p) std::memcpy(to + p * tile_days, from + p * group_days, group_days * sizeof(std::int16_t));
        return;
    }
    for (std::size_t p = 0; p < point_count_; ++p) std::memcpy(to + p * tile_days, from + p * group_days, days * sizeof(std::int16_t));
}

void PointDays::reserve(std::size_t days) {
    dates_.reserve(days);
    consecutive_.reserve(days / tile_days + 1);
    values_.reserve((days / tile_days + 1) * tile_days * point_count_);
}

ReadEnd read_point_days(InputFile& file, std::size_t size, FileRole role, const SitePoints& points, PointDays& days,
                        std::vector<std::string>& warnings, std::uint64_t stop) {
    // Records as real files hold them: 263 columns and CR LF.
    days.reserve(days.size() + size / (grid_rows * (grid_record_width + 2)) + 1);
    GridDayReader reader(file, points.points());
    // Where each wanted grid position's value goes within a day, looked up once; and
    // the same row by row, for the rows read whole.
    std::vector<std::uint32_t> day_place(grid_points, 0);
    struct RowPlace {
        std::uint32_t column;  // col - 1
        std::uint32_t place;
    };
    std::vector<RowPlace> row_places;
    std::array<std::size_t, grid_rows + 2> row_start{};
    for (std::size_t p = 0; p < points.points().size(); ++p) {
        const GridPoint point = points.points()[p];
        day_place[static_cast<std::size_t>(grid_position(point.row, point.col))] = static_cast<std::uint32_t>(PointDays::place_of(p));
        ++row_start[static_cast<std::size_t>(point.row) + 1];
    }
    for (std::size_t row = 1; row < row_start.size(); ++row) row_start[row] += row_start[row - 1];
    row_places.resize(points.points().size());
    {
        std::array<std::size_t, grid_rows + 2> next = row_start;
        for (std::size_t p = 0; p < points.points().size(); ++p) {
            const GridPoint point = points.points()[p];
            row_places[next[static_cast<std::size_t>(point.row)]++] = {static_cast<std::uint32_t>(point.col - 1),
                                                                       static_cast<std::uint32_t>(PointDays::place_of(p))};
        }
    }
    const auto warn = [&](std::string line) { warnings.push_back(std::move(line)); };
    // However the reading ends, the days kept so far are stored, even when it fails:
    // what was read before a failure is the same however the file was divided.
    struct StoreKept {
        PointDays& days;
        ~StoreKept() { days.store_kept(); }
    } store_kept{days};
    GridDate date;
    for (;;) {
        if (file.bytes_passed() == stop && file.at_line_start()) return ReadEnd::at_stop;
        days.start_day();
        // Raw values are three-column integers, -99 to 999.
        const auto store = [&](int position, std::int32_t raw) {
            days.set_value(day_place[static_cast<std::size_t>(position)], static_cast<std::int16_t>(raw));
        };
        // A row read whole: its points' values, one after another, with no search for
        // the wanted columns in between.
        const auto store_row = [&](int row, const GridDayReader::RowValues& values, std::uint64_t) {
            const auto first = static_cast<std::size_t>(row);
            for (std::size_t k = row_start[first]; k < row_start[first + 1]; ++k) {
                days.set_value(row_places[k].place, static_cast<std::int16_t>(values[row_places[k].column]));
            }
        };
        if (!reader.read_values(date, store, store_row)) return ReadEnd::end_of_file;
        const std::optional<PlacedDate> placed = place_day(date, role, file.name(), warn);
        if (placed) days.keep_day(*placed);
    }
}

}  // namespace ozone
