// SPDX-License-Identifier: Apache-2.0
// Readers over one open file, each part's work kept only when it joins up with the
// part before.
#include "sites/read/grid_file_reader.h"

#include <algorithm>
#include <cstdint>

#include "io/halves_reading.h"

namespace ozone {
namespace {

// At most this many parts a file, each at least half the split size: a part that
// reads slower than the others (its core busier) leaves less for one thread alone
// at the end than a half does.
constexpr std::uint64_t most_parts = 4;

// The store is sized by the bytes to read, as far as memory can be addressed.
std::size_t store_size(std::uint64_t bytes) { return static_cast<std::size_t>(std::min<std::uint64_t>(bytes, SIZE_MAX)); }

// Reads the file's days from byte `from` (0, or a day boundary) to its end into
// `parts`, as `part_count` parts at once: the first part here, the rest, read so
// again, on a thread of its own.
void read_from(const GridFileSource& source, const SitePoints& points, std::uint64_t from, std::uint64_t part_count, FileDays& parts,
               std::vector<std::string>& warnings) {
    const FileRole role = source.kind.role;
    const std::size_t first_part = parts.size();
    parts.emplace_back(points.points().size());
    // The start is read through the descriptor's own offset, the rest by positioned reads.
    InputFile first(source.fd, source.name, source.kind.activity, kept_line_length, from == 0 ? -1 : static_cast<std::int64_t>(from),
                    source.progress);
    const std::uint64_t rest = source.size - from;
    const std::uint64_t start =
        part_count > 1 ? static_cast<std::uint64_t>(part_end(source.fd, static_cast<off_t>(from), static_cast<off_t>(rest / part_count))) : from;
    if (start <= from) {
        read_point_days(first, store_size(rest), role, points, parts[first_part], warnings);
        return;
    }
    FileDays later_parts;
    read_in_halves(
        [&] {
            std::vector<std::string> later_warnings;
            read_from(source, points, start, part_count - 1, later_parts, later_warnings);
            return later_warnings.empty();
        },
        [&] { return read_point_days(first, store_size(start - from), role, points, parts[first_part], warnings, start - from) == ReadEnd::at_stop; },
        [&] {
            for (PointDays& part : later_parts) parts.push_back(std::move(part));
        },
        [&] { read_point_days(first, store_size(source.size - start), role, points, parts[first_part], warnings); },
        // Like every thread of the run, one that cannot start ends it; a later part's,
        // ended so, leaves its bytes to the reader before it.
        [] { throw; });
}

}  // namespace

void read_grid_file(const GridFileSource& source, const SitePoints& points, FileDays& parts, std::vector<std::string>& warnings) {
    const std::uint64_t part_count = source.split_size > 0 && source.size >= source.split_size
                                         ? std::clamp<std::uint64_t>(source.size / std::max<std::uint64_t>(source.split_size / 2, 1), 2, most_parts)
                                         : 1;
    read_from(source, points, 0, part_count, parts, warnings);
}

}  // namespace ozone
