// SPDX-License-Identifier: Apache-2.0
// Two readers over one open file, the second one's work kept only when it joins up.
#include "sites/read/grid_file_reader.h"

#include <algorithm>
#include <cstdint>

#include "io/halves_reading.h"

namespace ozone {

void read_grid_file(const GridFileSource& source, const SitePoints& points, FileDays& parts, std::vector<std::string>& warnings) {
    const std::size_t point_count = points.points().size();
    const FileRole role = source.kind.role;
    parts.emplace_back(point_count);
    InputFile first(source.fd, source.name, source.kind.activity, kept_line_length, -1, source.progress);
    // The store is sized by the bytes to read, as far as memory can be addressed.
    const auto store_size = [](std::uint64_t bytes) { return static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX)); };
    const std::uint64_t start = source.in_halves ? static_cast<std::uint64_t>(second_half_start(source.fd, static_cast<off_t>(source.size))) : 0;
    if (start == 0) {
        read_point_days(first, store_size(source.size), role, points, parts[0], warnings);
        return;
    }
    const std::uint64_t rest = source.size - start;
    PointDays second_half(point_count);
    read_in_halves(
        [&] {
            InputFile second(source.fd, source.name, source.kind.activity, kept_line_length, static_cast<std::int64_t>(start), source.progress);
            std::vector<std::string> second_warnings;
            read_point_days(second, store_size(rest), role, points, second_half, second_warnings);
            return second_warnings.empty();
        },
        [&] { return read_point_days(first, store_size(start), role, points, parts[0], warnings, start) == ReadEnd::at_stop; },
        [&] { parts.push_back(std::move(second_half)); }, [&] { read_point_days(first, store_size(rest), role, points, parts[0], warnings); },
        // Like every thread of the run, one that cannot start ends it.
        [] { throw; });
}

}  // namespace ozone
