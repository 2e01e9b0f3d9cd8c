// SPDX-License-Identifier: Apache-2.0
// Reading a grid file once for all sites.
#include "sites/read/point_days.h"

#include <cstring>

#include "grid/grid_record_scan.h"
#include "sites/read/wanted_values.h"

namespace ozone {

namespace {

using EightValues = std::int16_t __attribute__((vector_size(16)));
using FourPairs = std::int32_t __attribute__((vector_size(16)));
using TwoQuads = std::int64_t __attribute__((vector_size(16)));

// Eight days of eight points, day after day from `from` (`stride` values apart), to
// each point's eight days one after another at `to` (`tile_days` values apart):
// pairs, then quads, then halves interleaved.
void transpose_8(const std::int16_t* from, std::size_t stride, std::int16_t* to, std::size_t tile_days) {
    EightValues day[8];
    for (std::size_t d = 0; d < 8; ++d) std::memcpy(&day[d], from + d * stride, sizeof day[d]);
    FourPairs pairs[8];
    for (std::size_t d = 0; d < 8; d += 2) {
        pairs[d] = reinterpret_cast<FourPairs>(__builtin_shufflevector(day[d], day[d + 1], 0, 8, 1, 9, 2, 10, 3, 11));
        pairs[d + 1] = reinterpret_cast<FourPairs>(__builtin_shufflevector(day[d], day[d + 1], 4, 12, 5, 13, 6, 14, 7, 15));
    }
    // quads[q]: days 0-3 (q < 4) or 4-7 of points 2 (q % 4) and 2 (q % 4) + 1.
    TwoQuads quads[8];
    for (std::size_t half = 0; half < 2; ++half) {
        const FourPairs* in = pairs + 4 * half;
        TwoQuads* out = quads + 4 * half;
        out[0] = reinterpret_cast<TwoQuads>(__builtin_shufflevector(in[0], in[2], 0, 4, 1, 5));
        out[1] = reinterpret_cast<TwoQuads>(__builtin_shufflevector(in[0], in[2], 2, 6, 3, 7));
        out[2] = reinterpret_cast<TwoQuads>(__builtin_shufflevector(in[1], in[3], 0, 4, 1, 5));
        out[3] = reinterpret_cast<TwoQuads>(__builtin_shufflevector(in[1], in[3], 2, 6, 3, 7));
    }
    for (std::size_t q = 0; q < 4; ++q) {
        const TwoQuads first = __builtin_shufflevector(quads[q], quads[q + 4], 0, 2);
        const TwoQuads second = __builtin_shufflevector(quads[q], quads[q + 4], 1, 3);
        std::memcpy(to + 2 * q * tile_days, &first, sizeof first);
        std::memcpy(to + (2 * q + 1) * tile_days, &second, sizeof second);
    }
}

}  // namespace

void PointDays::start_day() {
    const std::size_t row = dates_.size();
    const std::size_t tiles_needed = row / tile_days + 1;
    if (values_.size() < tiles_needed * tile_days * point_count_) values_.resize(tiles_needed * tile_days * point_count_);
    next_day_ = group_.data() + row % group_days * point_count_;
}

void PointDays::store_group(std::size_t days) {
    if (days == 0) return;
    const std::size_t first = dates_.size() - days;
    const std::int16_t* from = group_.data();
    std::int16_t* to = values_.data() + offset(first, 0);
    std::size_t p = 0;
    // A whole group, eight points at a time, each point's days in one store.
    if (days == group_days) {
        for (; p + 8 <= point_count_; p += 8) transpose_8(from + p, point_count_, to + p * tile_days, tile_days);
    }
    for (; p < point_count_; ++p) {
        for (std::size_t d = 0; d < days; ++d) to[p * tile_days + d] = from[d * point_count_ + p];
    }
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
    // Where each row's points begin, for the rows read whole: a row's points are
    // numbered one after another, west to east.
    std::array<std::size_t, grid_rows + 1> row_first{};
    for (std::size_t p = points.points().size(); p-- > 0;) row_first[static_cast<std::size_t>(points.points()[p].row)] = p;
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
        const auto store = [&](int position, std::int32_t raw) { days.set_value(points.index_at(position), static_cast<std::int16_t>(raw)); };
        // A row read whole: its points' values, one after another.
        const auto store_row = [&](int row, const GridDayReader::RowValues& values, std::uint64_t wanted) {
            pack_wanted_values(values, wanted, days.day_values() + row_first[static_cast<std::size_t>(row)]);
        };
        if (!reader.read_values(date, store, store_row)) return ReadEnd::end_of_file;
        const std::optional<PlacedDate> placed = place_day(date, role, file.name(), warn);
        if (placed) days.keep_day(*placed);
    }
}

}  // namespace ozone
