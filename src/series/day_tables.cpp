// SPDX-License-Identifier: Apache-2.0
// Loading a grid file into a source's day tables.
#include "series/day_tables.h"

#include <array>
#include <limits>
#include <memory>
#include <optional>

#include "io/halves_reading.h"
#include "series/site_days.h"

namespace ozone {

void init_tables(DayTables& tables) {
    for (SourceTables* source : {&tables.model, &tables.sat}) {
        source->inter.fill(missing_inter);
        source->grid.fill(missing_grid);
        source->method.fill(EstimateMethod::nearest_grid_point);
    }
}

void load_source(InputFile& file, const SiteEstimator& site, SourceTables& tables, GridDay& buffer, const Warn& warn) {
    for_each_site_day(file, FileRole::day_tables, site, buffer, warn,
                      [&](const SiteDay& day) { store_day(tables, day.date.index, day.estimate, day.nearest_raw); });
}

bool load_source_in_halves(InputFile& file, const SiteEstimator& site, SourceTables& tables, GridDay& buffer, const Warn& warn,
                           std::uint64_t split_size) {
    return load_source_in_parts(file, site, tables, buffer, warn, {}, split_size);
}

bool load_source_in_parts(InputFile& file, const SiteEstimator& site, SourceTables& tables, GridDay& buffer, const Warn& warn, const PartsPlan& plan,
                          std::uint64_t split_size) {
    const auto store = [&](const SiteDay& day) { store_day(tables, day.date.index, day.estimate, day.nearest_raw); };
    const auto before_second = [&] {
        if (plan.before_second) plan.before_second();
    };
    // Where no second part is read, the other work follows the whole file, even when
    // its reading fails.
    const auto one_pass = [&] {
        try {
            for_each_site_day(file, FileRole::day_tables, site, buffer, warn, store);
        } catch (...) {
            before_second();
            throw;
        }
        before_second();
    };
    const std::optional<std::uint64_t> size = file.size_at_opening();
    const off_t start = size && *size >= split_size && plan.first_part < *size
                            ? part_end(file.descriptor(), 0, static_cast<off_t>(plan.first_part > 0 ? plan.first_part : *size / 2))
                            : 0;
    if (start <= 0) {
        one_pass();
        return false;
    }
    // The second half's days in tables of their own, each date's last: memory stays
    // the same whatever the file's size.
    struct SecondHalf {
        SourceTables tables;
        std::array<bool, day_capacity> stored{};
    };
    const auto second_half = std::make_unique<SecondHalf>();
    return read_in_halves(
        [&] {
            before_second();
            InputFile second(file, start);
            const auto second_buffer = std::make_unique<GridDay>();
            bool warned = false;
            for_each_site_day(
                second, FileRole::day_tables, site, *second_buffer, [&](const std::string&) { warned = true; },
                [&](const SiteDay& day) {
                    store_day(second_half->tables, day.date.index, day.estimate, day.nearest_raw);
                    second_half->stored[static_cast<std::size_t>(day.date.index - 1)] = true;
                });
            return !warned;
        },
        [&] { return for_each_site_day(file, FileRole::day_tables, site, buffer, warn, store, static_cast<std::uint64_t>(start)); },
        [&] {
            // Every day of the second half comes after the first half's: a later day of
            // a date overwrites an earlier one.
            for (std::size_t slot = 0; slot < second_half->stored.size(); ++slot) {
                if (!second_half->stored[slot]) continue;
                tables.inter[slot] = second_half->tables.inter[slot];
                tables.grid[slot] = second_half->tables.grid[slot];
                tables.method[slot] = second_half->tables.method[slot];
            }
        },
        [&] { for_each_site_day(file, FileRole::day_tables, site, buffer, warn, store, std::numeric_limits<std::uint64_t>::max(), true); },
        // The series program reads in one pass where it cannot have a second thread.
        one_pass);
}

}  // namespace ozone
